/*
 * Paints one line of text, shortened to the widget's current width. The full text determines the
 * preferred size, while the shortened form is worked out again from the width at each paint, so a
 * resize leaves nothing stale.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QPainter>

namespace kelmo {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), color_(palette().color(QPalette::WindowText)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_) + 1, fontMetrics().height()}; }

// Independent of the text, so a layout may squeeze the label down to three ellipsis widths.
QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, fontMetrics().height()}; }

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor color = color_;
    // Scales the colour's own alpha: a colour at 0.8 is drawn at 0.36 when disabled.
    if (!isEnabled()) color.setAlphaF(color.alphaF() * 0.45f);
    painter.setPen(color);
    painter.drawText(rect(), int(alignment_), shownText());
}

}  // namespace kelmo
