#pragma once
// The menu bar of the window and the toolbar's Project menu, made of one action per
// command of the table: File, Edit, Edit Shot, Grade and Help. The actions carry the
// shortcuts; applying a table copies titles, enabled, checked and visible states
// onto them, and rebuilds the recent projects when their list changed.
#include <QObject>

#include <array>
#include <vector>

#include "app/Commands.h"

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace kelmo {

class CommandRunner;

class CommandMenus : public QObject {
    Q_OBJECT

public:
    CommandMenus(CommandRunner& runner, QMainWindow& window);

    void apply(const CommandTable& table);
    // The action of a command, or null for the toolbar's own entries.
    QAction* action(Command command) const { return actions_[std::size_t(command)]; }
    QMenu* projectMenu() const { return projectMenu_; }
    QMenu* recentMenu() const { return fileRecent_; }
    QMenuBar* menuBar() const;
    // The menus of the bar, by title ("File", "Edit", "Edit Shot", "Grade", "Help").
    QMenu* menu(const QString& title) const;

private:
    QAction* make(Command command);
    void fill(QMenu* menu, std::initializer_list<Command> commands);
    void rebuildRecent(const std::vector<RecentEntry>& entries);

    CommandRunner& runner_;
    QMainWindow& window_;
    std::array<QAction*, kCommandCount> actions_{};
    std::vector<QMenu*> menus_;
    QMenu* fileRecent_ = nullptr;
    QMenu* projectRecent_ = nullptr;
    QMenu* projectMenu_ = nullptr;
    std::vector<Url> recentShown_;
    std::vector<QAction*> recentActions_;
};

}  // namespace kelmo
