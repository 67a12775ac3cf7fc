/*
 * Shows an amount as a percentage above a slider and reports the changes a user makes. Pointer
 * events bypass QSlider's own handling and reach userValue through onPointer, while keyboard steps
 * arrive through QSlider::valueChanged. Both paths end in setValue followed by the control's
 * signal. value_ keeps the exact amount, whereas the slider holds whole percents.
 */
#include "assist/views/GradeControl.h"

#include "ui/Appearance.h"
#include "assist/GradeSlider.h"
#include "viewer/views/ViewerAccent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace kelmo {

QString gradePercentText(double value, const QLocale& locale) {
    // QLocale writes the number; the percent sign follows the locale's own.
    return locale.toString(static_cast<qlonglong>(std::lround(value * 100))) + locale.percent();
}

AmountSlider::AmountSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    // The groove's 10px side margins match the inset at which a pointer reaches 0 or 1, so the
    // drawn track and the pointer agree.
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; margin: 0 10px; border-radius: 2px;"
                                 " background: rgba(255,255,255,0.18); }"
                                 "QSlider::sub-page:horizontal { margin: 0 0 0 10px; border-radius: 2px; background: %1; }"
                                 "QSlider::sub-page:horizontal:disabled { background: rgba(255,255,255,0.25); }"
                                 "QSlider::handle:horizontal { width: 18px; height: 18px; margin: -7px -9px;"
                                 " border-radius: 9px; background: #f2f2f2; }"
                                 "QSlider::handle:horizontal:disabled { background: #8a8a8a; }")
                      .arg(accentColor().name()));
    setMinimumHeight(24);
}

void AmountSlider::mousePressEvent(QMouseEvent* event) {
    // The base handler is not called, so QSlider starts no drag of its own and the knob moves when
    // the callback sets a value.
    if (isEnabled() && onPointer) onPointer(event->position().x(), width());
    event->accept();
}

void AmountSlider::mouseMoveEvent(QMouseEvent* event) {
    if (isEnabled() && (event->buttons() & Qt::LeftButton) && onPointer) onPointer(event->position().x(), width());
    event->accept();
}

void AmountSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (isEnabled() && onPointer) onPointer(event->position().x(), width());
    event->accept();
}

GradeControl::GradeControl(const QString& label, const QString& help, QWidget* parent) : QWidget(parent) {
    setToolTip(help);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* title = new QLabel(label, this);
    title->setFont(textFont(TextStyle::headline));
    row->addWidget(title);
    row->addStretch();
    percent_ = new QLabel(this);
    QFont digits = textFont(TextStyle::body);
    digits.setStyleHint(QFont::Monospace);
    percent_->setFont(digits);
    percent_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name(QColor::HexArgb)));
    row->addWidget(percent_);
    column_->addLayout(row);
    slider_ = new AmountSlider(this);
    slider_->setAccessibleName(label);
    slider_->setAccessibleDescription(help);
    column_->addWidget(slider_);
    slider_->onPointer = [this](double x, double width) {
        if (auto v = gradeSliderValue(x, width, isEnabled())) userValue(*v);
    };
    connect(slider_, &QSlider::valueChanged, this, [this](int percent) {
        // Without this check setValue(0.804) would come back from the slider as 0.8, overwrite
        // value_ and be reported as a user's change.
        if (!showing_) userValue(percent / 100.0);
    });
    // value_ is 0 already; the call is needed to fill in the percent label.
    setValue(0);
}

void GradeControl::setRowSpacing(int spacing) { column_->setSpacing(spacing); }

void GradeControl::setValue(double value) {
    value_ = value;
    showing_ = true;
    slider_->setValue(static_cast<int>(std::lround(value * 100)));
    showing_ = false;
    percent_->setText(percentText());
}

void GradeControl::userValue(double value) {
    // A drag that stays on the same value is reported once.
    if (value == value_ || !isEnabled()) return;
    // Stored before the signal, so a slot that reads value() sees the new amount.
    setValue(value);
    emit valueChanged(value);
}

QString GradeControl::percentText() const { return gradePercentText(value_, locale()); }

// In this control's coordinates, because the slider is its direct child.
QRect GradeControl::trackRect() const { return slider_->geometry(); }

}  // namespace kelmo
