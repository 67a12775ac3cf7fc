/*
 * Paints two renderings of one frame in the same rounded place and lets the pointer or the arrow
 * keys move the divider between them. Geometry comes from layout(), worked out anew on each call
 * from the widget's size, the pictures, the mode and the position, so painting, input and the
 * accessibility texts follow the same rules. A drag or key step ends in setPosition, which clamps,
 * refreshes the accessibility texts and schedules the repaint. The scaled pictures are cached
 * between repaints, so moving the divider does not by itself rescale them.
 */
#include "assist/views/GradeWipe.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"

namespace kelmo {

namespace {
QRectF toQt(const pixel::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Sizes a pill to its text, with 10 of padding left and right and 5 above and below. With
// alignRight, origin is the chip's top right corner, so a longer text grows leftwards and stays
// inside the picture.
void paintChip(QPainter& painter, const QString& text, QPointF origin, bool alignRight) {
    const QFont font = textFont(TextStyle::caption, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 20, metrics.height() + 10);
    QRectF chip(origin, size);
    if (alignRight) chip.moveRight(origin.x());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 166));
    painter.drawRoundedRect(chip, size.height() / 2, size.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(chip, Qt::AlignCenter, text);
}
}  // namespace

void GradeWipe::drawFramed(QPainter& painter, Framed& framed, const QImage& picture, const QRectF& place, qreal ratio) {
    // The scaled picture cut to its rounded frame, drawn as the painter would draw it
    // in place and kept until the picture, its place or the pixel ratio changes; each
    // repaint then copies it on whole device pixels.
    const QRect device = QRectF(place.topLeft() * ratio, place.size() * ratio).toAlignedRect();
    // The divider's position is no part of the key. A repaint that only moves the divider finds
    // all three values unchanged and skips the smooth scaling.
    if (framed.key != picture.cacheKey() || framed.place != place || framed.ratio != ratio) {
        framed.key = picture.cacheKey();
        framed.place = place;
        framed.ratio = ratio;
        framed.image = clearDeviceImage(device.size(), ratio);
        SmoothPainter offscreen(&framed.image, true);
        // The device rectangle is rounded outwards, so the picture keeps its fraction of a pixel
        // inside the image. With a left edge of 10.5 and a ratio of 1.5, the edge is 15.75 device
        // pixels, the image starts at 15, and the picture lands 0.75 pixels into it.
        offscreen.translate(-QPointF(device.topLeft()) / ratio);
        QPainterPath frame;
        frame.addRoundedRect(place, 13, 13);
        offscreen.setClipPath(frame);
        offscreen.drawImage(place, picture);
    }
    painter.drawImage(QPointF(device.topLeft()) / ratio, framed.image);
}

GradeWipe::GradeWipe(QWidget* parent) : QWidget(parent) {
    // The arrow keys reach keyPressEvent only with focus, which this policy grants by both Tab and
    // click.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    announce();
}

void GradeWipe::setPictures(QImage before, QImage after) {
    before_ = std::move(before);
    after_ = std::move(after);
    announce();
    update();
}

void GradeWipe::setMode(GradeViewMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    announce();
    update();
}

// The accessibility texts do not use the label, so a repaint is enough here.
void GradeWipe::setBeforeLabel(const QString& label) {
    beforeLabel_ = label;
    update();
}

void GradeWipe::setPosition(double position) {
    position_ = std::clamp(position, 0.0, 1.0);
    announce();
    update();
}

GradeWipeLayout GradeWipe::layout() const {
    return GradeWipeLayout::make({double(width()), double(height())},
                                 {double(before_.width()), double(before_.height())}, !after_.isNull(), mode_,
                                 position_);
}

// Builds the same text as paintEvent; the two must change together.
QString GradeWipe::beforeChip() const {
    return layout().beforeChip ? QStringLiteral("Before · ") + beforeLabel_ : QString();
}
QString GradeWipe::afterChip() const { return layout().afterChip ? QStringLiteral("After") : QString(); }

void GradeWipe::announce() {
    const GradeWipeLayout l = layout();
    setAccessibleName(QString::fromStdString(wipeAccessibilityLabel(l.splitActive, mode_, !after_.isNull())));
    setAccessibleDescription(QString::fromStdString(wipeAccessibilityValue(l.splitActive, position_)));
}

// Draws the base picture first, then, in a split, the before picture over its left part, and the
// outline last. With no before picture nothing is drawn, even if there is an after picture.
void GradeWipe::paintEvent(QPaintEvent*) {
    if (before_.isNull()) return;
    const GradeWipeLayout l = layout();
    const QRectF picture = toQt(l.picture);
    if (picture.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    drawFramed(painter, framed_[0], l.showsAfterBase ? after_ : before_, picture, ratio);
    if (l.splitActive) {
        const double dw = picture.width();
        painter.save();
        // Only the left share of the before picture shows: at position 0.45 and a width of 400 the
        // clip is 180 wide. Each picture has its own cache slot, since a shared one would be
        // rendered again twice per repaint.
        painter.setClipRect(QRectF(picture.x(), picture.y(), position_ * dw, picture.height()));
        drawFramed(painter, framed_[1], before_, picture, ratio);
        painter.restore();
        // The divider, its handle and the chips stay inside the rounded frame.
        QPainterPath frame;
        frame.addRoundedRect(picture, 13, 13);
        painter.setClipPath(frame);
        const QRectF divider(picture.x() + l.dividerX, picture.y(), GradeWipeLayout::kDividerWidth, picture.height());
        painter.fillRect(divider.translated(0, 0).adjusted(-1, 0, 1, 0), QColor(0, 0, 0, 40));
        painter.fillRect(divider, Qt::white);
        const QRectF handle(picture.x() + l.handleX, picture.center().y() - GradeWipeLayout::kHandleSize / 2,
                            GradeWipeLayout::kHandleSize, GradeWipeLayout::kHandleSize);
        painter.setPen(QPen(QColor(255, 255, 255, 60), 1));
        painter.setBrush(QColor(0, 0, 0, 97));
        painter.drawEllipse(handle);
        painter.drawPixmap(handle.adjusted(8, 8, -8, -8).toRect(),
                           symbolPixmap(QStringLiteral("arrow.left.and.right"), QSize(16, 16), Qt::white,
                                        devicePixelRatioF()));
        const double inset = GradeWipeLayout::kChipInset;
        if (l.beforeChip)
            paintChip(painter, QStringLiteral("Before · ") + beforeLabel_,
                      QPointF(picture.x() + inset, picture.y() + inset), false);
        if (l.afterChip)
            paintChip(painter, QStringLiteral("After"), QPointF(picture.right() - inset, picture.y() + inset), true);
    }
    // The frame's clip must go before the outline is stroked, or its antialiased edge would be
    // cut.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-unit inset keeps the one-unit stroke wholly inside the picture's edge.
    painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
}

// Pointer positions are in widget coordinates, while the wipe is measured from the picture's left
// edge. Without a split or a picture of positive width there is nothing to divide, and the
// position stays as it is.
void GradeWipe::drag(double x) {
    const GradeWipeLayout l = layout();
    if (!l.splitActive || !(l.picture.width > 0)) return;
    setPosition(wipePositionForDrag(x - l.picture.x, l.picture.width));
}

void GradeWipe::mousePressEvent(QMouseEvent* event) { drag(event->position().x()); }
void GradeWipe::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) drag(event->position().x());
}

void GradeWipe::keyPressEvent(QKeyEvent* event) {
    // Outside a split the arrows go to the base class with the other keys, so a parent widget can
    // still use them.
    if (layout().splitActive && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        setPosition(wipePositionStepped(position_, event->key() == Qt::Key_Right));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kelmo
