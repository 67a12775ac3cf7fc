/*
 * Draws the frame, grips and guides over a layer and turns pointer drags and accessibility
 * requests into new poses. Pointer events feed gesture_; its results, like those of perform() and
 * adjust(), go through send(), which stores the pose and tells the owner. setItem brings poses in
 * the other direction without a callback. The box is derived anew from pose, picture and widget
 * size for each press and paint, so a resize needs no bookkeeping.
 */
#include "timeline/strip/views/TimelineHandles.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "timeline/strip/views/TimelinePointer.h"

namespace kelmo {

namespace {
QPointF qp(HandlePoint p) { return {p.x, p.y}; }

// Same values as StripColors::accentBlue; change both together.
const QColor kAccentBlue(18, 92, 240);

// The whole overlay as one adjustable element: its scale steps by 5 %, and the
// named actions move, centre and turn the item.
class HandlesAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit HandlesAccessible(TimelineHandles* handles) : QAccessibleWidget(handles, QAccessible::Slider) {}
    TimelineHandles* handles() const { return static_cast<TimelineHandles*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast has to name the value interface: with two bases its address differs from this
        // object's, and Qt gets only a void pointer.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The grips are painted, not widgets, so a screen reader meets one element without children.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: return QString::fromStdString(TimelineHandleAccess::label());
            case QAccessible::Value: return QString::fromStdString(TimelineHandleAccess::value(handles()->pose()));
            case QAccessible::Help: return QString::fromStdString(TimelineHandleAccess::help());
            default: return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        QStringList names = {increaseAction(), decreaseAction()};
        for (const auto& [action, name] : TimelineHandleAccess::actions()) names << QString::fromStdString(name);
        return names;
    }
    // Names are matched against the texts actionNames() returns, so the two must stay in step; an
    // unknown name does nothing.
    void doAction(const QString& name) override {
        if (name == increaseAction()) return handles()->adjust(true);
        if (name == decreaseAction()) return handles()->adjust(false);
        for (const auto& [action, title] : TimelineHandleAccess::actions())
            if (name == QString::fromStdString(title)) return handles()->perform(action);
    }

    QVariant currentValue() const override { return handles()->pose().scale; }
    void setCurrentValue(const QVariant& value) override {
        // Only the direction counts: 2.0 asked for at scale 1.0 requests one adjust step, not a
        // jump to 2.0.
        const double wanted = value.toDouble();
        if (wanted > handles()->pose().scale) handles()->adjust(true);
        else if (wanted < handles()->pose().scale) handles()->adjust(false);
    }
    QVariant maximumValue() const override { return 10.0; }
    QVariant minimumValue() const override { return 0.02; }
    QVariant minimumStepSize() const override { return 0.05; }
};

QAccessibleInterface* handlesFactory(const QString& className, QObject* object) {
    // Qt matches by the meta-object's class name, namespace included. The check comes before the
    // cast, and null lets other factories answer.
    if (className == QLatin1String("kelmo::TimelineHandles") && object && object->isWidgetType())
        return new HandlesAccessible(static_cast<TimelineHandles*>(object));
    return nullptr;
}
}  // namespace

TimelineHandles::TimelineHandles(QWidget* parent) : QWidget(parent) {
    // A static initialiser runs once, so further overlays do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(handlesFactory);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setToolTip(QString::fromStdString(TimelineHandleAccess::help()));
    pointer_ = new TimelinePointer(this, [this](const TimelinePointerEvent& event) {
        const HandlePoint at{event.current.x, event.current.y};
        switch (event.phase) {
            // Only the press hands over the box, before the drag's own changes have moved it.
            case TimelinePointerPhase::began: gesture_.began(box(), {event.start.x, event.start.y}); break;
            case TimelinePointerPhase::changed: send(gesture_.changed(at, !event.alt)); break;
            case TimelinePointerPhase::ended: send(gesture_.ended(at, !event.alt, pose_)); break;
        }
        update();
    });
    pointer_->setLost([this] {
        // A lost pointer sends nothing, so pose_ stays at the last change reported.
        gesture_.cancel();
        update();
    });
}

void TimelineHandles::setItem(const LayerPose& pose, bool fill, HandleSize pictureSize) {
    pose_ = pose;
    fill_ = fill;
    picture_ = pictureSize;
    update();
}

TimelineHandleBox TimelineHandles::box() const {
    return TimelineHandleBox::make(pose_, fill_, picture_, {double(width()), double(height())});
}

void TimelineHandles::send(const std::optional<HandleChange>& change) {
    if (!change) return;
    // Stored before the callback, so a setItem call made from inside it has the last word.
    pose_ = change->pose;
    if (onChange_) onChange_(change->pose, change->first);
}

void TimelineHandles::perform(TimelineHandleAccess::Action action) {
    // Marked as first, so each action is reported as the start of a change; without a result the
    // pose stays as it is.
    if (const auto next = TimelineHandleAccess::perform(action, pose_)) send(HandleChange{*next, true});
    update();
}

void TimelineHandles::adjust(bool increment) {
    if (const auto next = TimelineHandleAccess::adjust(increment, pose_)) send(HandleChange{*next, true});
    update();
}

void TimelineHandles::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TimelineHandleBox b = box();
    // The outline runs just inside the picture's edges so that its whole stroke shows
    // where the picture meets the overlay's edge; grips and hits keep the true corners.
    const auto corners = b.insetCorners(TimelineHandleBox::kOutlineInset);
    const HandlePoint grip = b.rotateGrip();

    QPainterPath outline;
    outline.moveTo(qp(corners[0]));
    for (int i = 1; i < 4; ++i) outline.lineTo(qp(corners[i]));
    outline.closeSubpath();
    // A second subpath: the stem from the middle of the side between the first two corners to the
    // turning grip.
    outline.moveTo((qp(corners[0]) + qp(corners[1])) / 2);
    outline.lineTo(qp(grip));
    painter.setBrush(Qt::NoBrush);
    // The wider dark stroke goes under the cyan one and shows 0.75 points on each side, so the
    // frame stands out on bright pictures.
    painter.setPen(QPen(QColor(0, 0, 0, 140), 3));
    painter.drawPath(outline);
    painter.setPen(QPen(lensCyan(), 1.5));
    painter.drawPath(outline);

    if (const auto& drag = gesture_.drag()) {
        QPen guide(QColor(255, 214, 10), 1.5);
        // Dash lengths count in pen widths, so dividing by 1.5 gives 5 points on and 3 off.
        guide.setDashPattern({5 / 1.5, 3 / 1.5});
        guide.setMiterLimit(10);
        painter.setPen(guide);
        const double w = width(), h = height();
        if (drag->guideX) {
            // A guide at 0 in a width of 400 is drawn at 1, where its stroke is not cut off. The
            // inner max keeps the bounds in order for widths under 2, as std::clamp requires.
            const double x = std::clamp(*drag->guideX, 1.0, std::max(1.0, w - 1));
            painter.drawLine(QPointF(x, 0), QPointF(x, h));
        }
        if (drag->guideY) {
            const double y = std::clamp(*drag->guideY, 1.0, std::max(1.0, h - 1));
            painter.drawLine(QPointF(0, y), QPointF(w, y));
        }
    }

    painter.setPen(QPen(kAccentBlue, 1.5));
    painter.setBrush(Qt::white);
    for (const HandlePoint& corner : b.cornerGrips())
        painter.drawRoundedRect(QRectF(corner.x - 5, corner.y - 5, 10, 10), 2.5, 2.5);

    const QRectF circle(grip.x - 11, grip.y - 11, 22, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 84));
    // The shadow: a 24-point disc one point lower, painted first so the blue disc covers its
    // middle.
    painter.drawEllipse(circle.translated(0, 1).adjusted(-1, -1, 1, 1));
    painter.setBrush(kAccentBlue);
    painter.setPen(QPen(QColor(255, 255, 255, 204), 1));
    painter.drawEllipse(circle);
    painter.drawPixmap(QRectF(grip.x - 6, grip.y - 6, 12, 12).toRect(),
                       symbolPixmap(QStringLiteral("arrow.clockwise"), {12, 12}, Qt::white, devicePixelRatioF()));
}

}  // namespace kelmo
