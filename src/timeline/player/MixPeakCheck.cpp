/*
 * Runs one peak measurement at a time on a pool and keeps its outcome for the button. Starting
 * copies what the measurement needs out of the draft, so the pool never reads the draft itself.
 * The outcome returns through the main executor, where the state changes. The token links both
 * sides: resetting cancels it, which stops the measurement and makes a late outcome count for
 * nothing.
 */
#include "timeline/player/MixPeakCheck.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/QueueExecutor.h"
#include "timeline/player/MixPeak.h"

namespace kelmo {
namespace {

// What of the draft the result depends on.
bool sameSound(const TimelineDraft& a, const TimelineDraft& b) {
    // Canvas and undo steps are left out, so editing those keeps a shown result.
    return a.cuts == b.cuts && a.sounds == b.sounds && a.master == b.master;
}

}  // namespace

MixPeakCheck::MixPeakCheck(MainExecutor& main, std::shared_ptr<Executor> pool, Measure measure)
    : main_(main), pool_(std::move(pool)), measure_(std::move(measure)) {
    if (!pool_) pool_ = QueueExecutor::concurrent("Kelmo.peaks");
    if (!measure_)
        measure_ = [](const std::vector<Frame>& frames, const std::vector<bool>& muted, const TimelineMix& mix,
                      const CancellationToken& cancellation) {
            return MixPeak::measurePeak(frames, muted, mix.levels, mix.sounds, mix.master, cancellation);
        };
}

MixPeakCheck::~MixPeakCheck() {
    // Cancelling comes first so that closing the scope does not wait for a full measurement.
    if (token_) token_->cancel();
    checks_.close();
}

void MixPeakCheck::notify() {
    if (changed_) changed_();
}

void MixPeakCheck::setDraft(const TimelineDraft& draft) {
    const bool changed = draft_ && !sameSound(*draft_, draft);
    draft_ = draft;
    // Only the values a check reads: the undo steps would be copied for nothing.
    draft_->undo.clear();
    draft_->redo.clear();
    // Runs after the new draft is stored, so a listener called by the reset already sees it.
    if (changed) reset();
}

void MixPeakCheck::setShown(bool shown) {
    if (!shown) reset();
}

void MixPeakCheck::setShowDetails(bool open) {
    if (showDetails_ == open) return;
    showDetails_ = open;
    notify();
}

void MixPeakCheck::press() {
    if (checking())
        reset();
    else if (!peak_)
        start();
    else
        setShowDetails(true);
}

void MixPeakCheck::reset() {
    // Noted before the fields are cleared; a reset of an idle check notifies nobody.
    const bool had = token_ || peak_ || message_ || showDetails_;
    if (token_) token_->cancel();
    token_.reset();
    peak_.reset();
    message_.reset();
    showDetails_ = false;
    if (had) notify();
}

void MixPeakCheck::start() {
    // Comes before the enabled test, so an old result goes even when the draft has no cuts.
    reset();
    if (!enabled()) return;
    const CancellationToken token;
    token_ = token;
    std::vector<bool> muted;
    muted.reserve(draft_->cuts.size());
    for (const TimelineCut& cut : draft_->cuts) muted.push_back(cut.muted);
    std::weak_ptr<int> alive = life_;
    MainExecutor* main = &main_;
    // The frames, mutes, mix and measure function are captured by value here, so later edits
    // cannot change a running check.
    checks_.post(*pool_, [this, alive, main, token, frames = draft_->trimmedFrames(), muted = std::move(muted),
                 mix = draft_->mix(), measure = measure_] {
        std::optional<double> peak;
        std::optional<std::string> message;
        try {
            peak = measure(frames, muted, mix, token);
        } catch (const Cancelled&) {
            // Nothing is posted, because the reset that cancelled the token has already cleared
            // the state.
            return;
        } catch (const Problem& problem) {
            message = problem.what();
        } catch (const std::exception&) {
            message = "Couldn’t finish checking the timeline mix.";
        }
        main->post([this, alive, token, peak, message] {
            // Dropped when the button is gone, or the check was cancelled or replaced.
            if (alive.expired() || token.isCancelled() || !token_) return;
            finish(peak, message);
        });
    });
    notify();
}

void MixPeakCheck::finish(std::optional<double> peak, std::optional<std::string> message) {
    token_.reset();
    peak_ = peak;
    message_ = std::move(message);
    // A failure opens the details by itself, while a peak waits for a press.
    if (message_) showDetails_ = true;
    notify();
}

std::optional<TimelineMix> MixPeakCheck::lowerMaster() {
    if (!peak_ || !draft_ || !MixPeakText::offersLowering(*peak_)) return std::nullopt;
    const double shown = *peak_;
    TimelineMix mix = draft_->mix();
    // The peak and mix are copied out first, since the reset clears the peak.
    reset();
    return MixPeakText::loweredMix(std::move(mix), shown);
}

}  // namespace kelmo
