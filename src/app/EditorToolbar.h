#pragma once
// The toolbar's content while a project or set is open, in its fixed order: the
// Welcome button, the Project menu and the save state; Add; the shot navigator;
// Undo, Redo and Ask; Compare; Export. Every label, tooltip and enabled state comes
// from the command table; a press asks for its command.
#include <QWidget>

#include "app/Commands.h"

class QMenu;
class QLabel;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class LensButton;

class EditorToolbar : public QWidget {
    Q_OBJECT

public:
    explicit EditorToolbar(QWidget* parent = nullptr);
    // The menu behind the Project button (the File menu's project items).
    void setProjectMenu(QMenu* menu);
    void apply(const CommandTable& table);

    // The entries in their order, for tests and for the window's checks.
    QToolButton* button(Command command) const;
    LensButton* exportButton() const { return export_; }
    QWidget* navigator() const { return navigator_; }
    QString navigatorTitle() const;
    QString navigatorDetail() const;  // the project title and the position

signals:
    void commandRequested(kelmo::Command command);

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* addButton(Command command, Qt::ToolButtonStyle style);
    static void fitSaveWord(QToolButton& save);

    std::vector<std::pair<QToolButton*, Command>> buttons_;
    QWidget* navigator_;
    ElidedLabel* fileName_;
    ElidedLabel* projectTitle_;
    QLabel* position_;
    LensButton* export_;
};

}  // namespace kelmo
