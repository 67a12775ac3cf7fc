/*
 * Places a small widget at whole coordinates and draws the line at its exact fractional position
 * inside it. place() splits the position into a widget origin and fraction_, and paintEvent() adds
 * the fraction back, so both must keep the same one-point margin.
 */
#include "timeline/strip/views/TimelinePlayheadOverlay.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kelmo {

TimelinePlayheadOverlay::TimelinePlayheadOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TimelinePlayheadOverlay::place(double x, int top, int height) {
    lineX_ = x;
    const double left = x - kWidth / 2.0;
    // floor, unlike a cast, keeps fraction_ from 0 up to 1 for negative positions too. For x =
    // 100.3, left is 95.3, so the widget starts at 94 and fraction_ is 0.3; painting puts the
    // centre at 94 + 1.3 + 5 = 100.3.
    const int whole = int(std::floor(left));
    fraction_ = left - whole;
    // One point wider than the drawing, so the sub-point offset never clips it.
    setGeometry(whole - 1, top, kWidth + 3, height);
    // Needed when only the fraction changed, since setting an equal geometry repaints nothing.
    update();
}

void TimelinePlayheadOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(1 + fraction_, 0);
    const double centre = kWidth / 2.0;
    // The shadow: a soft dark band beside the line.
    painter.setPen(Qt::NoPen);
    // Widest band first: alphas 21, 28 and 42 over widths 8, 6 and 4, which build up towards the
    // line.
    for (int i = 3; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, int(84 / (i + 1))));
        painter.drawRoundedRect(QRectF(centre - 1 - i, 0, 2 + 2 * i, height()), 1 + i, 1 + i);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(centre - 1, 0, 2, height()), 1, 1);
    QPainterPath handle;
    const QRectF r(0, 0, kWidth, kHandleHeight);
    handle.moveTo(r.left() + 2, r.top());
    handle.lineTo(r.right() - 2, r.top());
    handle.quadTo(r.right(), r.top(), r.right(), r.top() + 2);
    handle.lineTo(r.right(), r.bottom() - 5);
    handle.quadTo(r.right(), r.bottom(), r.right() - 5, r.bottom());
    handle.lineTo(r.left() + 5, r.bottom());
    handle.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - 5);
    handle.lineTo(r.left(), r.top() + 2);
    handle.quadTo(r.left(), r.top(), r.left() + 2, r.top());
    painter.fillPath(handle, Qt::white);
}

}  // namespace kelmo
