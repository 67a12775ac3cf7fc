/*
 * Builds the studio window's widgets around one Kelmo application object and keeps them in step
 * with it. Widgets send commands to the command runner, while changes in the studio, its view
 * state, the application or the pin start a zero-length timer. The refresh it fires builds one
 * command table and passes it to the menus, toolbar, desk, welcome screen and filmstrip. Window
 * state, activation and closing are reported back to the application.
 */
#include "app/StudioWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QPainter>
#include <QToolBar>
#include <QUrl>

#include <filesystem>

#include "ui/Appearance.h"
#include "app/CommandMenus.h"
#include "app/Desk.h"
#include "app/CanvasTools.h"
#include "app/CanvasView.h"
#include "app/FilmstripView.h"
#include "app/EditorToolbar.h"
#include "ui/Icons.h"
#include "app/Kelmo.h"
#include "app/SheetHost.h"
#include "app/SheetQuitKey.h"
#include "framing/views/FramingSheet.h"
#include "app/Welcome.h"
#include "assist/views/HelpHooks.h"
#include "inspector/views/CameraControls.h"
#include "inspector/views/Inspector.h"
#include "inspector/views/InspectorHooks.h"
#include "luts/views/LUTBrowserSheet.h"
#include "assist/views/GradeStudioSheet.h"
#include "viewer/views/TrimSheet.h"
#include "shoot/views/ShootSheet.h"
#include "timeline/editor/views/TimelineEditorSheet.h"
#include "delivery/views/DeliverySheet.h"
#include "platform/core/Product.h"

namespace kelmo {

// The toolbar draws its own background: the window's grey with a hairline below it
// beside the open set, and the welcome screen's navy, without a line, above that
// screen, where its background is hidden.
class WindowToolbar : public QToolBar {
public:
    using QToolBar::QToolBar;
    void setBackgroundShown(bool on) {
        // The window sets this on each refresh, so an unchanged value must not cost a repaint.
        if (shown_ == on) return;
        shown_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), shown_ ? windowTop() : welcomeNavy());
        // The hairline fills the bottom row of the toolbar, in white at 26 of 255, about a tenth
        // opaque.
        if (shown_) painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(255, 255, 255, 26));
    }

private:
    bool shown_ = true;
};

std::string StudioWindow::noticesPath(const std::string& resources) {
    // An empty folder would leave a relative path, which would be looked up in the working
    // directory.
    if (resources.empty()) return {};
    const auto path = std::filesystem::path(resources) / "Third-Party Notices.txt";
    std::error_code error;
    // With the error code overload a failed lookup counts as "not a file" and gives an empty path
    // instead of throwing.
    return std::filesystem::is_regular_file(path, error) ? path.string() : std::string();
}

// The widget pointers have no initial values in the class, and refresh() dereferences nearly all
// of them, so it may run only once the whole body has built them. The signal connections therefore
// come near the end and the first refresh last.
StudioWindow::StudioWindow(Kelmo& kelmo, const std::string& resources, QWidget* parent)
    : QMainWindow(parent),
      kelmo_(kelmo),
      runner_(kelmo, CommandRunner::Environment{
                         [](const std::string& path) {
                             // The path goes to the desktop as a URL, never through a shell.
                             QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
                         },
                         [this] { close(); }, noticesPath(resources)}) {
    setObjectName(QStringLiteral("studio"));
    setWindowTitle(QString::fromLatin1(kProductName));
    setWindowIcon(applicationIcon());
    setContextMenuPolicy(Qt::PreventContextMenu);  // the toolbar cannot be hidden

    desk_ = new Desk(kelmo_, this);
    setCentralWidget(desk_);
    filmstrip_ = new FilmstripView(kelmo_.studio());
    desk_->setFilmstrip(filmstrip_);
    canvas_ = new CanvasView(kelmo_.studio());
    canvas_->setOpenTrim([this] { runner_.run(Command::trim); });
    desk_->setCanvas(canvas_);
    new CanvasTools(*canvas_, kelmo_.studio(), kelmo_.pin());
    inspector_ = new Inspector(kelmo_.studio(), InspectorActions{
                                                    [this] { kelmo_.openVisualGrade(); },
                                                    [this] { kelmo_.openGradeShoot(); },
                                                    [this] { kelmo_.openStudio(Grading::crop); },
                                                    [this] { kelmo_.openStudio(Grading::masks); },
                                                    [this] { kelmo_.openStudio(Grading::noise); },
                                                });
    desk_->setInspector(inspector_);
    welcome_ = new Welcome(Welcome::Options{resources});
    desk_->setWelcome(welcome_);

    toolbar_ = new WindowToolbar(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->toggleViewAction()->setVisible(false);
    toolbar_->setMinimumHeight(46);
    editorToolbar_ = new EditorToolbar(toolbar_);
    editorToolbar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A toolbar shows and hides an added widget through the action returned here; calling
    // setVisible on the widget itself would not do it. The action is kept for refresh().
    editorEntries_ = toolbar_->addWidget(editorToolbar_);
    addToolBar(Qt::TopToolBarArea, toolbar_);

    menus_ = new CommandMenus(runner_, *this);
    editorToolbar_->setProjectMenu(menus_->projectMenu());
    sheets_ = new SheetHost(kelmo_, this);
    registerTrimSheet(*sheets_);
    registerShootSheet(*sheets_);
    registerDenoiseSheet(*sheets_);
    registerDeliverySheets(*sheets_);
    registerHelpSheet(*sheets_);
    registerLUTBrowserSheet(*sheets_);
    registerFramingSheets(*sheets_);
    registerVisualGradeSheet(*sheets_);
    registerTimelineSheet(*sheets_);
    // This needs the quit action, so the menus must exist by now. The condition is read at the
    // time of asking and is true while a sheet or an alert is up.
    new SheetQuitKey(
        menus_->action(Command::quit), [this] { return sheets_->sheet() || sheets_->alert(); }, this);
    Studio& studio = kelmo_.studio();
    // Capturing the local reference binds to the studio object itself, so the callback stays valid
    // after this constructor returns, for as long as the studio lives.
    inspector_->setCameraSection(
        new CameraControls(studio, [&studio] { studio.view().setLutBrowser(LUTRole::camera); }));

    connect(desk_, &Desk::commandRequested, this, [this](Command command) { runner_.run(command); });
    connect(welcome_, &Welcome::commandRequested, this, [this](Command command) { runner_.run(command); });
    connect(welcome_, &Welcome::recentRequested, this, [this](const Url& url) { runner_.openRecent(url); });
    connect(filmstrip_, &FilmstripView::commandRequested, this, [this](Command command) { runner_.run(command); });
    connect(editorToolbar_, &EditorToolbar::commandRequested, this, [this](Command command) { runner_.run(command); });

    // With a zero interval the timer fires on the next turn of the event loop, so ten changes made
    // in one handler lead to a single refresh.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &StudioWindow::refresh);
    connect(&kelmo_.studio(), &Studio::changed, this, &StudioWindow::scheduleRefresh);
    connect(&kelmo_.studio().view(), &ViewState::changed, this, &StudioWindow::scheduleRefresh);
    connect(&kelmo_, &Kelmo::changed, this, &StudioWindow::scheduleRefresh);
    connect(&kelmo_.pin(), &ShotPin::changed, this, &StudioWindow::scheduleRefresh);

    resize(1260, 830);
    // The first refresh is direct, so the table and all widgets are filled before the window is
    // shown.
    refresh();
}

StudioWindow::~StudioWindow() = default;

void StudioWindow::scheduleRefresh() {
    // A pending refresh reads the state when it fires, so it already covers this change.
    if (!refreshTimer_.isActive()) refreshTimer_.start();
}

void StudioWindow::refresh() {
    // A direct call also answers any pending request. A change signalled during the work below
    // starts the timer again and is handled on the next turn.
    refreshTimer_.stop();
    table_ = runner_.table();
    menus_->apply(table_);
    editorToolbar_->apply(table_);
    // The toolbar stays, empty, on the welcome screen.
    const bool entries = showsToolbarEntries(deskInputs(kelmo_.studio()));
    editorEntries_->setVisible(entries);
    // The cast holds because the constructor stores a WindowToolbar here; the header knows only
    // QToolBar, as the class is local to this source.
    static_cast<WindowToolbar*>(toolbar_)->setBackgroundShown(entries);
    desk_->refresh();
    desk_->apply(table_);
    const DeskInputs in = deskInputs(kelmo_.studio());
    // Content goes in before the table: both set whether Continue is visible, and the table must
    // have the last word.
    welcome_->setContent({in.hasContent, QString::fromStdString(kelmo_.projectTitle()), in.itemCount});
    welcome_->apply(table_);
    filmstrip_->apply(table_);
    sheets_->refresh();
}

void StudioWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // Any window state change that does not leave the window minimised, such as maximising or
        // restoring, reports the active phase.
        kelmo_.sceneBecameBackground(isMinimized() ? Kelmo::ScenePhase::background : Kelmo::ScenePhase::active);
    } else if (event->type() == QEvent::ActivationChange && !isMinimized()) {
        // Activation changes of a minimised window are skipped by the condition above, so losing
        // focus cannot replace the background phase with inactive.
        kelmo_.sceneBecameBackground(isActiveWindow() ? Kelmo::ScenePhase::active : Kelmo::ScenePhase::inactive);
    }
    QMainWindow::changeEvent(event);
}

void StudioWindow::closeEvent(QCloseEvent* event) {
    // The application is told before the close is accepted, while the window and its widgets still
    // exist. The runner's close callback comes through here too.
    kelmo_.rootDisappeared();
    event->accept();
}

}  // namespace kelmo
