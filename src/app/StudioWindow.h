#pragma once
// The one window, "studio": titled Kelmo, 1260 × 830 at first, its content at least
// 940 × 650, with the menu bar, one toolbar without a title, the desk as its content
// and the sheet host over it. It follows the studio and the application: any change
// recomputes the command table once, on the next turn of the event loop, and hands
// it to the menus, the toolbar and the desk. Minimising it counts as moving to the
// background and closing it carries the document flush.
#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>

#include "app/CommandRunner.h"
#include "app/Commands.h"

class QToolBar;

namespace kelmo {

class CommandMenus;
class Desk;
class FilmstripView;
class Inspector;
class CanvasView;
class EditorToolbar;
class Kelmo;
class SheetHost;
class Welcome;

class StudioWindow : public QMainWindow {
    Q_OBJECT

public:
    // `resources`: the application's resource folder (where the notices file lives).
    StudioWindow(Kelmo& kelmo, const std::string& resources, QWidget* parent = nullptr);
    ~StudioWindow() override;

    // Recomputes the table and applies it now (the window does this by itself on the
    // next turn after a change).
    void refresh();
    const CommandTable& table() const { return table_; }

    Desk& desk() const { return *desk_; }
    FilmstripView& filmstrip() const { return *filmstrip_; }
    CanvasView& canvas() const { return *canvas_; }
    Inspector& inspector() const { return *inspector_; }
    Welcome& welcome() const { return *welcome_; }
    EditorToolbar& editorToolbar() const { return *editorToolbar_; }
    QToolBar& toolbar() const { return *toolbar_; }
    CommandMenus& menus() const { return *menus_; }
    SheetHost& sheets() const { return *sheets_; }
    CommandRunner& runner() { return runner_; }

    // The notices file in the resource folder, or empty when it is not there.
    static std::string noticesPath(const std::string& resources);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void scheduleRefresh();

    Kelmo& kelmo_;
    CommandRunner runner_;
    Desk* desk_;
    FilmstripView* filmstrip_;
    CanvasView* canvas_;
    Inspector* inspector_;
    Welcome* welcome_;
    QToolBar* toolbar_;
    EditorToolbar* editorToolbar_;
    QAction* editorEntries_;  // the toolbar's hold on the entries, shown or hidden whole
    CommandMenus* menus_;
    SheetHost* sheets_;
    CommandTable table_;
    QTimer refreshTimer_;
};

}  // namespace kelmo
