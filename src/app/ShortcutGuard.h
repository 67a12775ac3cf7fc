#pragma once
// Keeps the single-key shortcuts (F, X, U, D, C, M, T, J, W, P, Space, the arrows)
// out of text fields: while a field that takes typing has focus, a key without Ctrl,
// Alt or Meta goes to the field, so "f" typed into a name is a letter and never a
// pick. Installed once on the application.
#include <QObject>

class QKeyEvent;

namespace kelmo {

class ShortcutGuard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    // Whether the widget takes typed text now (an editable line, text area, spin box
    // or combo box).
    static bool takesTyping(const QObject* widget);
    // Whether a key is one a text field keeps for itself: printable or an arrow,
    // without Ctrl, Alt or Meta.
    static bool isTypingKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kelmo
