#pragma once
// The Quit shortcut while a sheet or an alert is up. A sheet is window-modal, so it
// blocks the window's menu bar and the shortcuts its actions carry: without this,
// Ctrl+Q did nothing until every sheet was closed. Pressed in a sheet, an alert or
// anything they opened, the key triggers the window's own Quit action, which closes
// the window with the document flush as Quit does anywhere else.
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

namespace kelmo {

class SheetQuitKey : public QObject {
    Q_OBJECT

public:
    // `covered` answers whether a sheet or an alert is open now; the key is left to
    // the window's own shortcut otherwise.
    SheetQuitKey(QAction* quit, std::function<bool()> covered, QObject* parent = nullptr);
    ~SheetQuitKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAction> quit_;
    std::function<bool()> covered_;
};

}  // namespace kelmo
