/*
 * Shows a strength the host owns and reports input by two routes. Pointer events go out through
 * onDrag as a raw position and width, while changes QSlider makes itself, such as key steps,
 * arrive through valueChanged as a fraction. The host answers by calling show, which moves the
 * knob and rewrites the percentage.
 */
#include "assist/views/StrengthControl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

#include "app/Appearance.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

StrengthSlider::StrengthSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, 100);
    setSingleStep(1);
    setPageStep(10);
    const QColor accent = accentColor();
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; margin: 0 10px; border-radius: 2px;"
                                 " background: rgba(255,255,255,0.18); }"
                                 "QSlider::sub-page:horizontal { margin: 0 0 0 10px; border-radius: 2px; background: %1; }"
                                 "QSlider::sub-page:horizontal:disabled { background: rgba(255,255,255,0.25); }"
                                 "QSlider::handle:horizontal { width: 18px; height: 18px; margin: -7px -9px;"
                                 " border-radius: 9px; background: #f2f2f2; }"
                                 "QSlider::handle:horizontal:disabled { background: #8a8a8a; }")
                      .arg(accent.name()));
    setMinimumHeight(24);
}

// The base handler is not called, so a press alone does not move the knob; it moves when the host
// calls show with the new strength.
void StrengthSlider::mousePressEvent(QMouseEvent* event) {
    if (!isEnabled()) return;
    if (onDrag) onDrag(event->position().x(), width());
    event->accept();
}

void StrengthSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isEnabled() || !(event->buttons() & Qt::LeftButton)) return;
    if (onDrag) onDrag(event->position().x(), width());
    event->accept();
}

// The release reports once more, so the host gets the final position even if no move event came
// just before it.
void StrengthSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!isEnabled()) return;
    if (onDrag) onDrag(event->position().x(), width());
    event->accept();
}

StrengthControl::StrengthControl(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Strength"), this);
    title->setFont(textFont(TextStyle::headline));
    row->addWidget(title);
    row->addStretch();
    value_ = new QLabel(this);
    QFont digits = textFont(TextStyle::body);
    value_->setFont(digits);
    value_->setStyleSheet(QStringLiteral("color: %1;").arg(secondaryText().name(QColor::HexArgb)));
    row->addWidget(value_);
    column->addLayout(row);
    slider_ = new StrengthSlider(this);
    slider_->setAccessibleName(QStringLiteral("Grade strength"));
    column->addWidget(slider_);
    // Without the showing_ check, show would send its own rounded value back: a strength of 0.456
    // sets the slider to 46, and the host would receive 0.46 and lose the finer value.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!showing_ && set_) set_(value / 100.0);
    });
    // Starts at 100% and disabled, before any handler is set; input begins once the host calls
    // show with enabled true.
    show(1, false);
}

void StrengthControl::setHandlers(std::function<void(double)> set, std::function<void(double, double)> drag) {
    set_ = std::move(set);
    slider_->onDrag = std::move(drag);
}

// The flag must surround setValue, because valueChanged is emitted during that call. The text is
// written here and not in the signal's handler, so it is right even when the slider's whole number
// does not change.
void StrengthControl::show(double strength, bool enabled) {
    showing_ = true;
    slider_->setValue(static_cast<int>(std::lround(strength * 100)));
    showing_ = false;
    slider_->setEnabled(enabled);
    value_->setText(percent(strength));
    slider_->setAccessibleDescription(percent(strength));
}

QString StrengthControl::percentText() const { return value_->text(); }

QString StrengthControl::percent(double strength) {
    const QLocale locale;
    // QLocale writes the number; the percent sign follows the locale's own.
    return locale.toString(static_cast<qlonglong>(std::lround(strength * 100))) + locale.percent();
}

}  // namespace kelmo
