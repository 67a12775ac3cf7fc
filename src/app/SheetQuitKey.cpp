#include "app/SheetQuitKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace kelmo {

SheetQuitKey::SheetQuitKey(QAction* quit, std::function<bool()> covered, QObject* parent)
    : QObject(parent), quit_(quit), covered_(std::move(covered)) {
    qApp->installEventFilter(this);
}

SheetQuitKey::~SheetQuitKey() {
    if (qApp) qApp->removeEventFilter(this);
}

bool SheetQuitKey::eventFilter(QObject* watched, QEvent* event) {
    // The override comes first; taking it keeps a field in the sheet from eating the
    // key, and the key press that follows is where Quit runs.
    const auto type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    if (!quit_ || !quit_->isEnabled() || !covered_ || !covered_()) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat() || QKeySequence(key->keyCombination()) != quit_->shortcut())
        return QObject::eventFilter(watched, event);
    if (!watched->isWidgetType() || !QApplication::activeModalWidget()) return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    quit_->trigger();
    return true;
}

}  // namespace kelmo
