#pragma once
// The one way the window shows sheets and alerts: window-modal dialogs, one at a
// time, each opened when the studio's or the application's state asks for it and
// dismissed when that state clears; a dismissal by the user (Escape, the close
// button) writes the state back. Subsystems register the content of their sheet
// (ui/SheetRegistry.h); a sheet nobody registered opens empty, with its title, and
// closes on Escape.
// The two alerts are shown here too: "Open project?" for a project file that came
// from outside, and "Kelmo" for the studio's problem sentence.
#include <QDialog>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <optional>
#include <string_view>

#include "ui/SheetRegistry.h"

class QWidget;

namespace kelmo {

class Kelmo;

// The sheet the state asks for, in the order the window presents them, or none.
std::optional<SheetKind> requestedSheet(const Kelmo& kelmo);
std::string_view sheetTitle(SheetKind kind);

// Where a sheet hangs in its window, whose `area` is what lies below the menu bar
// (global coordinates): centred across it with its top on the menu bar's bottom edge,
// and no larger than the area unless the sheet's own minimum needs more.
QRect sheetGeometry(const QRect& area, const QSize& wanted, const QSize& minimum);

class SheetHost : public QObject, public SheetRegistry {
    Q_OBJECT

public:
    SheetHost(Kelmo& kelmo, QWidget* window);
    ~SheetHost() override;

    // Opens, replaces or dismisses the sheet and the alerts to match the state.
    void refresh();

    QDialog* sheet() const { return sheet_; }
    std::optional<SheetKind> sheetKind() const { return kind_; }
    QMessageBox* alert() const { return alert_; }

private:
    void present(SheetKind kind);
    // Places the sheet inside the window below its menu bar, as a sheet hangs from
    // its window; a window manager may not place dialogs at all.
    void place(QDialog& sheet) const;
    void dismissed(SheetKind kind);
    void closeSheet();
    void presentAlerts();
    // Opens a window-modal alert above its window, waiting for the window to be shown.
    void showAbove(QMessageBox* alert);
    // Gives the keyboard back to what is left showing: the sheet under a closed alert,
    // or the window once no sheet is open. Without this nothing would take the
    // keys after a sheet closed where no window manager hands activation back.
    void returnFocus();

    Kelmo& kelmo_;
    QWidget* window_;
    QPointer<QDialog> sheet_;
    std::optional<SheetKind> kind_;
    QPointer<QMessageBox> alert_;
    enum class Alert { openProject, issue };
    std::optional<Alert> alertKind_;
};

}  // namespace kelmo
