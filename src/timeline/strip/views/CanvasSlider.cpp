/*
 * Keeps one row's value in step between a slider, a text field and the owner's commit callback.
 * Slider moves pass through slideTo, where the rule decides whether to commit and with which undo
 * flag; typed text passes through commitField and is committed as a new step. Both update row_ and
 * the widgets through show(), as does setRow, which commits nothing.
 */
#include "timeline/strip/views/CanvasSlider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>

#include <cmath>

#include "ui/Appearance.h"
#include "timeline/strip/views/InspectorWidgets.h"

namespace kelmo {

namespace {
constexpr double kStepsPerUnit = 10;  // the slider moves in tenths of the shown unit
}

CanvasSlider::CanvasSlider(const TimelinePanel::SliderRow& row, Commit commit, QWidget* parent)
    : QWidget(parent), row_(row), commit_(std::move(commit)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label_ = new QLabel(this);
    label_->setFixedWidth(62);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    field_ = new QLineEdit(this);
    field_->setFixedWidth(52);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unit_ = secondaryNote(QString(), this, false);
    unit_->setFixedWidth(14);
    layout->addWidget(label_);
    layout->addWidget(slider_, 1);
    layout->addWidget(field_);
    layout->addWidget(unit_);

    connect(slider_, &QSlider::sliderPressed, this, [this] { setDragging(true); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { setDragging(false); });
    connect(slider_, &QSlider::valueChanged, this, [this](int steps) { slideTo(fromSteps(steps)); });
    connect(field_, &QLineEdit::editingFinished, this, [this] {
        if (!field_->isModified()) return;  // focus left an untouched field
        field_->setModified(false);
        commitField(field_->text());
    });
    setRow(row);
}

// 12.34 becomes step 123, which fromSteps turns into 12.3; row_ keeps the finer value until the
// slider moves.
int CanvasSlider::toSteps(double value) const { return int(std::lround(value * kStepsPerUnit)); }
double CanvasSlider::fromSteps(int steps) const { return steps / kStepsPerUnit; }

QString CanvasSlider::fieldText() const {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // 12.04 shows as 12 and 12.34 as 12.3, with the locale's decimal mark.
    const double rounded = std::round(row_.value * 10) / 10;
    const bool whole = rounded == std::trunc(rounded);
    return locale.toString(rounded, 'f', whole ? 0 : 1);
}

void CanvasSlider::setRow(const TimelinePanel::SliderRow& row) {
    row_ = row;
    label_->setText(QString::fromStdString(row.label));
    slider_->setAccessibleName(QString::fromStdString(row.label));
    field_->setAccessibleName(QString::fromStdString(row.label) + QStringLiteral(" value"));
    unit_->setText(QString::fromStdString(row.unit));
    setEnabled(row.enabled);
    // setRange can move the slider into the new range; unblocked, that valueChanged would reach
    // slideTo and be taken for a user edit.
    const QSignalBlocker block(slider_);
    slider_->setRange(toSteps(row.range.lower), toSteps(row.range.upper));
    show(row.value);
}

void CanvasSlider::show(double value) {
    row_.value = value;
    {
        const QSignalBlocker block(slider_);
        // While the user drags, the slider already stands where the pointer is.
        if (!slider_->isSliderDown()) slider_->setValue(toSteps(value));
    }
    // Leaves the text alone while the user is typing, even when the row is updated from elsewhere.
    if (!field_->hasFocus()) field_->setText(fieldText());
}

void CanvasSlider::slideTo(double value) {
    // Compares with the old value, so it runs before show() overwrites row_. Without a flag, row_
    // and the field stay as they are and nothing is committed.
    const auto flag = rule_.slid(row_.value, value);
    if (!flag) return;
    show(value);
    if (commit_) commit_(value, *flag);
}

void CanvasSlider::setDragging(bool on) { rule_.setEditing(on); }

void CanvasSlider::commitField(const QString& text) {
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const auto parsed = parseSliderField(text.toStdString(), decimal.size() == 1 ? decimal[0].toLatin1() : '.');
    const double value = CanvasSliderRule::clampField(parsed.value_or(std::nan("")), row_.range);
    show(value);
    // After Return the field keeps focus and show() skips it, so the clamped value is written
    // here.
    field_->setText(fieldText());
    if (commit_) commit_(value, true);
}

}  // namespace kelmo
