/*
 * Builds the menu bar and the toolbar's Project menu from Command values, with one QAction per
 * command kept in actions_ under the command's number. Triggering an action runs its command
 * through the CommandRunner. In the other direction, apply() takes a CommandTable and copies
 * titles, flags and recent projects onto the existing actions. Because menus share actions, one
 * update reaches each place a command appears.
 */
#include "app/CommandMenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/CommandRunner.h"
#include "ui/Icons.h"

namespace kelmo {

namespace {
// A marker for the lists given to fill(), which tests for it before calling make(). It must stay
// outside the range of real commands, as it is never a valid index into actions_.
constexpr Command kSeparator = Command(255);

// Menu texts show "&" as itself.
QString menuText(const std::string& text) { return QString::fromStdString(text).replace('&', QStringLiteral("&&")); }
}  // namespace

// The File menu has to be filled before the Project menu, which fetches the shared actions with
// action() and needs them to exist already.
CommandMenus::CommandMenus(CommandRunner& runner, QMainWindow& window)
    : QObject(&window), runner_(runner), window_(window) {
    using enum Command;
    QMenuBar* bar = window.menuBar();
    auto addMenu = [&](const QString& title) {
        QMenu* menu = bar->addMenu(title);
        menus_.push_back(menu);
        return menu;
    };

    QMenu* file = addMenu(QStringLiteral("File"));
    fill(file, {welcome, newProject, openProject});
    fileRecent_ = new QMenu(QStringLiteral("Open Recent"), file);
    file->addMenu(fileRecent_);
    // The submenu's own action takes this slot, so apply() can set its title and enabled state
    // like those of other commands, though it runs nothing itself.
    actions_[std::size_t(openRecent)] = fileRecent_->menuAction();
    fill(file, {addFiles, autoCamera, kSeparator, saveProject, saveProjectAs, saveInNewFolder, kSeparator, exportCurrent,
                exportPicks, exportSet, kSeparator, clearSet, kSeparator, quit});

    fill(addMenu(QStringLiteral("Edit")), {undo, redo});
    fill(addMenu(QStringLiteral("Edit Shot")),
         {pick, reject, clearFlag, showOriginal, kSeparator, videoTimeline, kSeparator, denoise, crop, masks, trim});
    fill(addMenu(QStringLiteral("Grade")),
         {browseLUTs, visualGrade, gradeShoot, kSeparator, playPause, matchExposure, applyLook, pin, previous, next,
          kSeparator, versionA, versionB, selectShots, clipping, whiteBalance, autoBalance, compare, matchSet,
          resetGrade});
    fill(addMenu(QStringLiteral("Help")), {askKelmo, thirdPartyNotices});

    // The toolbar's Project menu shares the File menu's project items.
    projectMenu_ = new QMenu(QStringLiteral("Project"), &window);
    projectMenu_->addAction(action(newProject));
    projectMenu_->addAction(action(openProject));
    projectRecent_ = new QMenu(QStringLiteral("Open Recent"), projectMenu_);
    projectMenu_->addMenu(projectRecent_);
    actions_[std::size_t(toolbarOpenRecent)] = projectRecent_->menuAction();
    projectMenu_->addSeparator();
    projectMenu_->addAction(action(saveProject));
    projectMenu_->addAction(action(saveProjectAs));
    projectMenu_->addAction(action(saveInNewFolder));
    // No menu above contains this command, so its action is made here instead of fetched.
    projectMenu_->addAction(make(showProject));
}

QMenuBar* CommandMenus::menuBar() const { return window_.menuBar(); }

// Finds only menu bar menus, by exact title; submenus and the Project menu are not in menus_.
// Returns null when nothing matches.
QMenu* CommandMenus::menu(const QString& title) const {
    for (QMenu* menu : menus_)
        if (menu->title() == title) return menu;
    return nullptr;
}

// Call this once per command: a second call would replace the entry in actions_, and the first
// action would no longer be updated by apply().
QAction* CommandMenus::make(Command command) {
    const CommandSpec& spec = commandSpec(command);
    auto* action = new QAction(&window_);
    action->setObjectName(QString::fromLatin1(spec.name));
    // An empty string in the spec means no shortcut. PortableText reads the key names the same way
    // in every locale.
    if (*spec.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
    if (*spec.symbol) action->setIcon(symbolIcon(QString::fromLatin1(spec.symbol)));
    action->setCheckable(spec.checkable);
    action->setIconVisibleInMenu(*spec.symbol != 0);
    // Connected to triggered, not toggled: setChecked() in apply() emits only toggled, so updating
    // a check mark never runs the command.
    connect(action, &QAction::triggered, this, [this, command] { runner_.run(command); });
    // Shortcuts work wherever the window has focus, also with the menu bar hidden.
    window_.addAction(action);
    actions_[std::size_t(command)] = action;
    return action;
}

void CommandMenus::fill(QMenu* menu, std::initializer_list<Command> commands) {
    for (Command command : commands) {
        if (command == kSeparator)
            menu->addSeparator();
        else
            menu->addAction(make(command));
    }
}

void CommandMenus::apply(const CommandTable& table) {
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        QAction* action = actions_[i];
        // A command placed in no menu has no action here.
        if (!action) continue;
        const CommandState& state = table.states[i];
        const QString text = menuText(state.title);
        // Comparing with the escaped text matters: a title "A & B" is stored as "A && B" and would
        // otherwise look changed each time.
        if (action->text() != text) action->setText(text);
        if (action->isEnabled() != state.enabled) action->setEnabled(state.enabled);
        if (action->isVisible() != state.visible) action->setVisible(state.visible);
        if (action->isCheckable() && action->isChecked() != state.checked) action->setChecked(state.checked);
        // An empty help text leaves the current tooltip as it is.
        if (!state.help.empty()) action->setToolTip(QString::fromStdString(state.help));
    }
    std::vector<Url> urls;
    urls.reserve(table.recent.size());
    for (const auto& entry : table.recent) urls.push_back(entry.url);
    // Rebuilds only when the list of URLs differs, and order counts, so an ordinary update does
    // not disturb an open recent menu.
    if (urls != recentShown_) rebuildRecent(table.recent);
}

void CommandMenus::rebuildRecent(const std::vector<RecentEntry>& entries) {
    // Deletion waits for the event loop, so a rebuild that starts inside one of these actions'
    // triggered signals does not destroy the action while it is still emitting.
    for (QAction* old : recentActions_) old->deleteLater();
    recentActions_.clear();
    // clear() does not delete these actions, because they belong to this object and not to the
    // menu.
    fileRecent_->clear();
    projectRecent_->clear();
    recentShown_.clear();
    for (const auto& entry : entries) {
        // Owned by this object because the same action is put in both recent menus.
        auto* action = new QAction(menuText(entry.title), this);
        action->setToolTip(QString::fromStdString(entry.path));
        // The lambda needs its own copy, since `entries` may be gone by the time the action is
        // clicked.
        const Url url = entry.url;
        connect(action, &QAction::triggered, this, [this, url] { runner_.openRecent(url); });
        fileRecent_->addAction(action);
        projectRecent_->addAction(action);
        recentActions_.push_back(action);
        recentShown_.push_back(entry.url);
    }
    // QMenu does not show its actions' tooltips by default, and here they carry the full path.
    fileRecent_->setToolTipsVisible(true);
    projectRecent_->setToolTipsVisible(true);
}

}  // namespace kelmo
