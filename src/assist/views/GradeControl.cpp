#include "assist/views/GradeControl.h"

#include "app/Appearance.h"
#include "assist/GradeSlider.h"
#include "viewer/views/ViewerAccent.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelmo {
namespace {

constexpr int kRowHeight = 20;
constexpr int kSpacing = 3;
constexpr int kTrackHeight = 22;

}  // namespace

QString gradePercentText(double value, const QLocale& locale) {
    return locale.toString(static_cast<int>(std::lround(value * 100))) + locale.percent();
}

GradeControl::GradeControl(const QString& label, const QString& help, QWidget* parent)
    : QWidget(parent), label_(label) {
    setToolTip(help);
    setAccessibleName(label);
    setAccessibleDescription(help);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GradeControl::sizeHint() const { return {220, kRowHeight + kSpacing + kTrackHeight}; }

QRect GradeControl::trackRect() const { return {0, kRowHeight + kSpacing, width(), kTrackHeight}; }

QString GradeControl::percentText() const { return gradePercentText(value_, locale()); }

void GradeControl::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void GradeControl::pointer(double x) {
    const std::optional<double> v = gradeSliderValue(x, trackRect().width(), isEnabled());
    if (!v || *v == value_) return;
    value_ = *v;
    update();
    emit valueChanged(value_);
}

void GradeControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointer(event->position().x());
}
void GradeControl::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pointer(event->position().x());
}
void GradeControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pointer(event->position().x());
}

void GradeControl::keyPressEvent(QKeyEvent* event) {
    double step = 0;
    if (event->key() == Qt::Key_Up) step = 0.01;
    else if (event->key() == Qt::Key_Down) step = -0.01;
    if (step == 0 || !isEnabled()) return QWidget::keyPressEvent(event);
    const double v = std::clamp(std::round((value_ + step) * 100) / 100, 0.0, 1.0);
    if (v != value_) {
        value_ = v;
        update();
        emit valueChanged(value_);
    }
}

void GradeControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    p.setFont(textFont(TextStyle::headline));
    p.setPen(Qt::white);
    const QRect row(0, 0, width(), kRowHeight);
    p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, label_);
    QFont digits = textFont(TextStyle::body);
    digits.setStyleHint(QFont::Monospace);
    p.setFont(digits);
    p.setPen(secondaryText());
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, percentText());

    const QRectF track = trackRect();
    const double cy = track.center().y();
    const double left = track.left() + 10, right = track.right() - 10;
    const double x = left + (right - left) * value_;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 50));
    p.drawRoundedRect(QRectF(left, cy - 2, right - left, 4), 2, 2);
    p.setBrush(accentColor());
    p.drawRoundedRect(QRectF(left, cy - 2, x - left, 4), 2, 2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, cy), 9, 9);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(accentColor(), 2));
        p.drawEllipse(QPointF(x, cy), 11, 11);
    }
}

}  // namespace kelmo
