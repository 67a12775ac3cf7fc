/*
 * Qt offers a key to the focused widget as a ShortcutOverride event before it matches shortcuts;
 * accepting that event here makes the key arrive as an ordinary press instead.
 */
#include "app/ShortcutGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace kelmo {

bool ShortcutGuard::takesTyping(const QObject* widget) {
    // A read-only field fails the test, so single-key shortcuts still work while it has focus.
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return false;
}

bool ShortcutGuard::isTypingKey(const QKeyEvent& event) {
    // Shift is left out of the mask, so Shift+F counts as typing a capital.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int key = event.key();
    // Arrow codes lie above Key_Escape, outside the range below, so they are named one by one.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) return true;
    // Below Escape lie the printable keys, Space among them.
    return key >= Qt::Key_Space && key < Qt::Key_Escape;
}

bool ShortcutGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && takesTyping(watched) &&
        isTypingKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();  // the field gets the key as typing; no shortcut fires
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelmo
