/*
 * Builds one column of labels and a button once, then only changes their texts and visibility.
 * show() chooses between a measured peak and a failure sentence, popUp() places the panel, and
 * hideEvent() reports that it went away. Both callbacks are optional and are tested before they
 * are called.
 */
#include "timeline/player/views/MixPeakDetails.h"

#include "ui/Appearance.h"
#include "ui/LensButton.h"
#include "timeline/player/MixPeakText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelmo {

MixPeakDetails::MixPeakDetails(QWidget* parent) : Popover(parent) {
    setPanelWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // Holds the panel at its layout's size hint, so it grows and shrinks as rows are shown, hidden
    // or wrapped differently.
    column->setSizeConstraint(QLayout::SetFixedSize);
    const auto wrapping = [&](QLabel* label) {
        label->setWordWrap(true);
        // 274 less the two 16 point margins leaves 242 for the text; with the width fixed,
        // wrapping alone decides a label's height.
        label->setFixedWidth(kWidth - 32);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(label);
        return label;
    };
    headline_ = wrapping(new QLabel(this));
    headline_->setFont(textFont(TextStyle::headline));
    verdict_ = wrapping(new QLabel(this));
    lower_button_ = popoverButton(QString::fromUtf8(MixPeakText::kLowerMaster), this);
    column->addWidget(lower_button_, 0, Qt::AlignLeft);
    caption_ = wrapping(new QLabel(QString::fromUtf8(MixPeakText::kCaption), this));
    caption_->setFont(textFont(TextStyle::caption));
    QPalette secondary = caption_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    caption_->setPalette(secondary);
    connect(lower_button_, &QAbstractButton::clicked, this, [this] {
        if (lower_) lower_();
    });
}

void MixPeakDetails::show(std::optional<double> peak, const std::optional<std::string>& message) {
    if (peak) {
        headline_->setText(QString::fromUtf8(MixPeakText::kHeadline) +
                           QString::fromStdString(MixPeakText::valueText(*peak)));
        verdict_->setText(QString::fromStdString(MixPeakText::verdict(*peak)));
        headline_->setVisible(true);
        lower_button_->setVisible(MixPeakText::offersLowering(*peak));
        caption_->setVisible(true);
    } else {
        headline_->setVisible(false);
        lower_button_->setVisible(false);
        caption_->setVisible(false);
        // With neither a peak nor a message the verdict is emptied, and the line after this branch
        // hides it too.
        verdict_->setText(message ? QString::fromStdString(*message) : QString());
    }
    verdict_->setVisible(peak || message);
    adjustSize();
}

void MixPeakDetails::popUp(QWidget* anchor) {
    Popover::popUp(anchor, PopoverEdge::bottom);
}

void MixPeakDetails::hideEvent(QHideEvent* event) {
    // The base class finishes first, so the owner's callback runs after the popup's own handling
    // of the hide.
    Popover::hideEvent(event);
    if (closed_) closed_();
}

}  // namespace kelmo
