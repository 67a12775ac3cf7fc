/*
 * Mirrors a peak check on a button and keeps a details popup in step with it. Presses, drafts and
 * visibility go into check_, whose change callback leads back to refresh(); that redraws the label
 * and opens or hides the popup. A popup that closes by itself reports back through
 * setShowDetails(false).
 */
#include "timeline/player/views/SamplePeakButton.h"

#include "ui/Appearance.h"
#include "timeline/player/views/MixPeakDetails.h"


namespace kelmo {
namespace {

QColor toneColor(MixPeakText::Tone tone, const QPalette& palette) {
    switch (tone) {
        case MixPeakText::Tone::warning: return warningOrange();
        case MixPeakText::Tone::lightBlue: return QColor(42, 191, 255);
        case MixPeakText::Tone::plain: break;
    }
    return palette.color(QPalette::ButtonText);
}

}  // namespace

SamplePeakButton::SamplePeakButton(MainExecutor& main, std::function<void(const TimelineMix&)> apply, QWidget* parent,
                                   std::shared_ptr<Executor> pool, MixPeakCheck::Measure measure)
    : PanelButton(QString(), QString(), parent), check_(main, std::move(pool), std::move(measure)),
      apply_(std::move(apply)) {
    setSymbolSize(12);
    setPadding(7, 3);
    setFont(tabularFigures(systemFont(11)));
    setToolTip(QString::fromUtf8(MixPeakText::kHelp));
    check_.setChanged([this] { refresh(); });
    connect(this, &QAbstractButton::clicked, this, [this] { check_.press(); });
    refresh();
}

SamplePeakButton::~SamplePeakButton() {
    // The callback captures this, while check_ lives on until after this body, so it is detached
    // before anything is torn down.
    check_.setChanged({});
    delete details_;
}

void SamplePeakButton::setDraft(const TimelineDraft& draft) {
    check_.setDraft(draft);
    refresh();
}

void SamplePeakButton::showEvent(QShowEvent* event) {
    PanelButton::showEvent(event);
    check_.setShown(true);
}

void SamplePeakButton::hideEvent(QHideEvent* event) {
    PanelButton::hideEvent(event);
    check_.setShown(false);
}

void SamplePeakButton::refresh() {
    const MixPeakText::Label label = check_.label();
    const QColor color = toneColor(label.tone, palette());
    setText(QString::fromStdString(label.text));
    setSymbol(QString::fromStdString(label.symbol));
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
    setEnabled(check_.enabled());
    updateGeometry();
    update();
    setAccessibleName(text());

    if (check_.showDetails()) {
        // Reached on each refresh while details are wanted, so an open popup also picks up a new
        // peak or message.
        openDetails();
    } else if (details_ && details_->isVisible()) {
        details_->hide();
    }
}

void SamplePeakButton::openDetails() {
    if (!details_) {
        // Created on first use and without a parent, which is why the destructor deletes it.
        details_ = new MixPeakDetails(nullptr);
        details_->setLowerMaster([this] {
            const std::optional<TimelineMix> lowered = check_.lowerMaster();
            if (lowered && apply_) apply_(*lowered);
        });
        // Without this, a popup the user dismissed would open again at the next refresh, because
        // showDetails() would still be set.
        details_->setClosed([this] { check_.setShowDetails(false); });
    }
    details_->show(check_.peak(), check_.message());
    if (!details_->isVisible()) details_->popUp(this);
}

}  // namespace kelmo
