#pragma once
// The one mouse adaptor of the strip, its lanes, its rows and the canvas handles. It
// watches the mouse events of one widget (as that widget's event filter) and reports
// each left-button gesture as began, changed and ended, with the press point and the
// current point in the owner's strip coordinates (the widget's own coordinates minus
// an origin) and whether Alt is held at that event.
//
// A right-click or a Ctrl+click starts no gesture: the widget receives a
// QContextMenuEvent instead (Qt sends one for the right button; the adaptor sends
// one for Ctrl+click), so owners open their menus in contextMenuEvent.
//
// A gesture whose release never comes (the mouse grab is taken away, the window is
// deactivated, the widget is hidden) ends without an `ended` report: the owner's
// `lost` callback runs instead, so it can drop its gesture state without acting on it.
#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

#include "timeline/strip/TimelinePointerEvent.h"

class QWidget;
class QMouseEvent;

namespace kelmo {

class TimelinePointer : public QObject {
    Q_OBJECT

public:
    using Send = std::function<void(const TimelinePointerEvent&)>;
    using Lost = std::function<void()>;

    // Watches `surface`, which also becomes the adaptor's parent.
    explicit TimelinePointer(QWidget* surface, Send send = {});

    // Replaces the receiver of the reports; with none the events are still tracked.
    void setSend(Send send) { send_ = std::move(send); }
    void setLost(Lost lost) { lost_ = std::move(lost); }
    // The widget point that is strip (0, 0).
    void setOrigin(QPointF origin) { origin_ = origin; }
    QPointF origin() const { return origin_; }

    QWidget* surface() const { return surface_; }
    // True from a press to its release.
    bool active() const { return start_.has_value(); }
    // Ends the running gesture without an `ended` report; `lost` runs when one was running.
    void abandon();

    // Whether a press with these buttons and keys opens a context menu instead of a gesture.
    static bool opensMenu(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StripPoint stripPoint(const QMouseEvent& event) const;
    void report(TimelinePointerPhase phase, StripPoint current, bool alt);

    QWidget* surface_;
    Send send_;
    Lost lost_;
    QPointF origin_;
    std::optional<StripPoint> start_;
};

}  // namespace kelmo
