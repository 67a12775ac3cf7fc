/*
 * Turns the raw mouse events of one widget into press, drag and release reports. start_ holds the
 * press point and doubles as the flag that a gesture is running, so eventFilter() sets it before
 * the first report and clears it on release or through abandon(). Callbacks run synchronously
 * inside the filter, from local copies, so they may replace themselves or call abandon().
 */
#include "timeline/strip/views/TimelinePointer.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kelmo {

TimelinePointer::TimelinePointer(QWidget* surface, Send send)
    : QObject(surface), surface_(surface), send_(std::move(send)) {
    surface_->installEventFilter(this);
}

bool TimelinePointer::opensMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    return button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
}

StripPoint TimelinePointer::stripPoint(const QMouseEvent& event) const {
    const QPointF p = event.position() - origin_;
    return {p.x(), p.y()};
}

// Needs start_ to be set for phases other than began, because it dereferences it.
void TimelinePointer::report(TimelinePointerPhase phase, StripPoint current, bool alt) {
    if (!send_) return;
    // A copy, so a receiver that replaces the closure while handling it stays alive.
    const Send send = send_;
    send({phase, phase == TimelinePointerPhase::began ? current : *start_, current, alt});
}

void TimelinePointer::abandon() {
    if (!start_) return;
    // Cleared before the callback, so a nested abandon() returns at once and active() is already
    // false.
    start_.reset();
    if (lost_) {
        const Lost lost = lost_;
        lost();
    }
}

bool TimelinePointer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double-click as this type; without it that press would start
    // no gesture.
    case QEvent::MouseButtonDblClick: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (opensMenu(mouse.button(), mouse.modifiers())) {
            if (mouse.button() == Qt::LeftButton) {
                // Qt opens menus for the right button only; Ctrl+click asks for one too.
                QContextMenuEvent menu(QContextMenuEvent::Mouse, mouse.position().toPoint(),
                                       mouse.globalPosition().toPoint(), mouse.modifiers());
                QCoreApplication::sendEvent(surface_, &menu);
                return true;
            }
            return false;
        }
        if (mouse.button() != Qt::LeftButton) return false;
        const StripPoint p = stripPoint(mouse);
        start_ = p;  // a press during a running gesture starts a new one
        report(TimelinePointerPhase::began, p, mouse.modifiers() & Qt::AltModifier);
        return true;
    }
    case QEvent::MouseMove: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        // A move has no button of its own, so the held buttons are tested; hover moves pass
        // through.
        if (!start_ || !(mouse.buttons() & Qt::LeftButton)) return false;
        report(TimelinePointerPhase::changed, stripPoint(mouse), mouse.modifiers() & Qt::AltModifier);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (mouse.button() != Qt::LeftButton || !start_) return false;
        // Saved because start_ is cleared before the receiver runs, which then sees active() as
        // false. report() would need start_, so the event is built here.
        const StripPoint started = *start_;
        start_.reset();
        if (send_) {
            const Send send = send_;
            send({TimelinePointerPhase::ended, started, stripPoint(mouse), bool(mouse.modifiers() & Qt::AltModifier)});
        }
        return true;
    }
    // Returning false lets the widget handle these events too. After a normal release start_ is
    // already empty, so nothing runs.
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        abandon();
        return false;
    default:
        return false;
    }
}

}  // namespace kelmo
