/*
 * Places and draws a panel with an arrow that points at a control. A pure function picks the side
 * and position from rectangles alone, and the widget applies the result. Content margins reserve
 * the arrow's strip on the side facing the control, so they must be set for the right edge before
 * the widget is sized. The same outline path, built from those margins and the arrow's position,
 * serves both the window mask and the painting.
 */
#include "ui/Popover.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>

#include "ui/LensButton.h"

namespace kelmo {

namespace {
using M = PopoverMetrics;

bool vertical(PopoverEdge edge) { return edge == PopoverEdge::bottom || edge == PopoverEdge::top; }

PopoverEdge opposite(PopoverEdge edge) {
    switch (edge) {
        case PopoverEdge::bottom: return PopoverEdge::top;
        case PopoverEdge::top: return PopoverEdge::bottom;
        case PopoverEdge::leading: return PopoverEdge::trailing;
        case PopoverEdge::trailing: return PopoverEdge::leading;
    }
    return edge;
}

// `start` kept so that [start, start + length] lies in [low, high], or at `low` when
// it cannot.
int slid(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

// The middle of the control, along each axis (QRect::center leans to the top left).
int middleX(QRect r) { return r.left() + r.width() / 2; }
int middleY(QRect r) { return r.top() + r.height() / 2; }

// QRect's bottom and right are the last pixels inside, hence the + 1: a control with top 100 and
// height 30 has bottom 129, and the popover starts at 130 plus the gap.
QRect frameAt(QRect anchor, QSize frame, PopoverEdge edge) {
    switch (edge) {
        case PopoverEdge::bottom:
            return {QPoint(middleX(anchor) - frame.width() / 2, anchor.bottom() + 1 + M::kGap), frame};
        case PopoverEdge::top:
            return {QPoint(middleX(anchor) - frame.width() / 2, anchor.top() - M::kGap - frame.height()), frame};
        case PopoverEdge::leading:
            return {QPoint(anchor.left() - M::kGap - frame.width(), middleY(anchor) - frame.height() / 2), frame};
        case PopoverEdge::trailing:
            return {QPoint(anchor.right() + 1 + M::kGap, middleY(anchor) - frame.height() / 2), frame};
    }
    return {};
}

// Tests only the axis that leads away from the control; the other axis is corrected later by
// sliding.
bool fitsAcross(QRect frame, QRect screen, PopoverEdge edge) {
    return vertical(edge) ? frame.top() >= screen.top() && frame.bottom() <= screen.bottom()
                          : frame.left() >= screen.left() && frame.right() <= screen.right();
}
}  // namespace

PopoverPlacement placePopover(QRect anchor, QSize body, QRect screen, PopoverEdge preferred) {
    const QRect area = screen.adjusted(M::kScreenMargin, M::kScreenMargin, -M::kScreenMargin, -M::kScreenMargin);
    // The arrow's depth is added along the axis towards the control. It is the same for the
    // opposite edge, so this size also serves the flipped attempt.
    const QSize frameSize = vertical(preferred) ? body + QSize(0, M::kArrowDepth) : body + QSize(M::kArrowDepth, 0);
    PopoverEdge edge = preferred;
    QRect frame = frameAt(anchor, frameSize, edge);
    if (!fitsAcross(frame, area, edge)) {
        const QRect flipped = frameAt(anchor, frameSize, opposite(edge));
        // Flips only if the other side really fits. When neither does, the preferred side stays,
        // even though the popover then runs past the area.
        if (fitsAcross(flipped, area, opposite(edge))) {
            edge = opposite(edge);
            frame = flipped;
        }
    }
    // Slide along the edge to stay on the screen; the arrow follows the control's middle
    // but keeps clear of the panel's rounded corners.
    const int reach = M::kRadius + M::kArrowHalfWidth;
    PopoverPlacement placement{frame, edge, 0};
    if (vertical(edge)) {
        // The + 1 turns the inclusive right into an exclusive end. With an area from 10 to 499, a
        // frame 200 wide at 350 moves to 300.
        placement.frame.moveLeft(slid(frame.left(), frame.width(), area.left(), area.right() + 1));
        // Measured after the slide: a control with its middle at 450 puts the arrow at 150 in a
        // frame moved to 300, not at the frame's middle, 100.
        const int tip = middleX(anchor) - placement.frame.left();
        // On a frame too narrow for both corners the two limits meet at its middle; otherwise the
        // lower could exceed the upper, which std::clamp does not allow.
        placement.arrowAt = std::clamp(tip, std::min(reach, frame.width() / 2), std::max(frame.width() - reach, frame.width() / 2));
    } else {
        placement.frame.moveTop(slid(frame.top(), frame.height(), area.top(), area.bottom() + 1));
        const int tip = middleY(anchor) - placement.frame.top();
        placement.arrowAt =
            std::clamp(tip, std::min(reach, frame.height() / 2), std::max(frame.height() - reach, frame.height() / 2));
    }
    return placement;
}

// Qt::Popup makes the window close on a click outside it.
Popover::Popover(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setFrameShape(QFrame::NoFrame);
    setArrowEdge(PopoverEdge::bottom);
}

void Popover::setPanelWidth(int width) {
    panelWidth_ = width;
    // The fixed width is that of the whole window, so an arrow at the side adds its depth to the
    // panel's width.
    setFixedWidth(vertical(edge_) ? width : width + M::kArrowDepth);
}

void Popover::setArrowEdge(PopoverEdge edge) {
    edge_ = edge;
    // The popover below the control has its arrow at its top, and so on.
    setContentsMargins(edge == PopoverEdge::trailing ? M::kArrowDepth : 0, edge == PopoverEdge::bottom ? M::kArrowDepth : 0,
                       edge == PopoverEdge::leading ? M::kArrowDepth : 0, edge == PopoverEdge::top ? M::kArrowDepth : 0);
    // The window's width depends on the edge, so a width that was set is worked out again after
    // each change.
    if (panelWidth_ > 0) setPanelWidth(panelWidth_);
}

QRect Popover::panelRect() const { return rect().marginsRemoved(contentsMargins()); }

void Popover::popUp(QWidget* anchor, PopoverEdge edge) {
    anchor_ = anchor;
    // Must precede adjustSize, since the margins are part of the size; panelRect then gives the
    // body without the arrow, as placePopover expects.
    setArrowEdge(edge);
    adjustSize();
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const QScreen* screen = anchor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(-100000, -100000), QSize(200000, 200000));
    const PopoverPlacement placement = placePopover(anchorRect, panelRect().size(), area, edge);
    if (placement.edge != edge) {
        // After a flip the arrow's strip is on the opposite side, so margins and size are set
        // again before the geometry is applied.
        setArrowEdge(placement.edge);
        adjustSize();
    }
    // Stored before setGeometry, because a resize event rebuilds the mask from it.
    arrowAt_ = placement.arrowAt;
    setGeometry(placement.frame);
    // Needed besides the resize event: a popover shown again at the same size may have its arrow
    // elsewhere.
    updateMask();
    show();
    update();
}

void Popover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    updateMask();
}

void Popover::updateMask() {
    // Only the panel and the arrow belong to the window, with or without a compositor.
    setMask(QRegion(outline(0).toFillPolygon().toPolygon()));
}

// The inset pulls the whole shape inwards, arrow tip included. An arrow position of 0 or less
// means not yet placed and falls back to the middle of the side.
QPainterPath Popover::outline(qreal inset) const {
    const QRectF panel = QRectF(panelRect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath body;
    body.addRoundedRect(panel, M::kRadius, M::kRadius);
    // The arrow: a triangle from inside the panel's side to its tip at the window's edge.
    const qreal at = arrowAt_ > 0 ? arrowAt_ : (vertical(edge_) ? width() / 2.0 : height() / 2.0);
    const qreal half = M::kArrowHalfWidth;
    QPolygonF arrow;
    switch (edge_) {
        case PopoverEdge::bottom:
            // The base lies 1 inside the panel so that the triangle and the body overlap and can
            // merge.
            arrow << QPointF(at - half, panel.top() + 1) << QPointF(at, inset) << QPointF(at + half, panel.top() + 1);
            break;
        case PopoverEdge::top:
            arrow << QPointF(at - half, panel.bottom() - 1) << QPointF(at, height() - inset)
                  << QPointF(at + half, panel.bottom() - 1);
            break;
        case PopoverEdge::leading:
            arrow << QPointF(panel.right() - 1, at - half) << QPointF(width() - inset, at)
                  << QPointF(panel.right() - 1, at + half);
            break;
        case PopoverEdge::trailing:
            arrow << QPointF(panel.left() + 1, at - half) << QPointF(inset, at) << QPointF(panel.left() + 1, at + half);
            break;
    }
    QPainterPath tip;
    tip.addPolygon(arrow);
    tip.closeSubpath();
    // United into a single contour, so the border runs around the arrow and draws no line across
    // its base.
    return body.united(tip).simplified();
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inside the mask's outline, so the border's 1 wide pen is not cut by the mask.
    const QPainterPath shape = outline(0.5);
    painter.fillPath(shape, QColor(30, 32, 38));
    painter.setPen(QPen(QColor(255, 255, 255, 46), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// Framed but not prominent, so it has the navy fill; a parent, if given, owns the button.
LensButton* popoverButton(const QString& title, QWidget* parent) {
    auto* button = new LensButton(title, parent);
    button->setFramed(true);
    return button;
}

}  // namespace kelmo
