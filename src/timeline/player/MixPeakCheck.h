#pragma once
// The state of the peak check button, without a window: idle, checking, a result or
// a failure, and whether its details are open. A check takes the draft's trimmed
// frames, mutes and mix as they are when it starts, measures them on the pool under
// a cancellation token and hands the result back on the main thread, where it is
// dropped when the check was cancelled or replaced meanwhile. Any change of the
// draft's cuts, sounds or master clears everything (the first draft seen only sets
// the baseline), and so does hiding the button. Going, it waits for a check under way
// to stop (at its next check of the token), so none reports to a main executor that is gone.
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/MixPeakText.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class MixPeakCheck {
public:
    using Measure = std::function<double(const std::vector<Frame>& frames, const std::vector<bool>& muted,
                                         const TimelineMix& mix, const CancellationToken& cancellation)>;

    // `pool`: where checks run (none: a queue on the shared pool); `measure`: the
    // measurement (empty: MixPeak::measurePeak). `changed` runs on the main thread
    // after every change of the state.
    explicit MixPeakCheck(MainExecutor& main, std::shared_ptr<Executor> pool = nullptr, Measure measure = {});
    ~MixPeakCheck();
    MixPeakCheck(const MixPeakCheck&) = delete;
    MixPeakCheck& operator=(const MixPeakCheck&) = delete;

    void setChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // The draft the button shows; a change of its cuts, sounds or master resets.
    void setDraft(const TimelineDraft& draft);
    // The button left the screen (false) or came back.
    void setShown(bool shown);

    // The button's action: cancels a running check, starts one without a result, or
    // opens the details of a result.
    void press();
    void start();
    void reset();
    // The mix to hand to the mixer that lowers the master so the shown peak lands at
    // -1 dBFS, after resetting; none when no result offers it.
    std::optional<TimelineMix> lowerMaster();

    bool checking() const { return token_.has_value(); }
    const std::optional<double>& peak() const { return peak_; }
    const std::optional<std::string>& message() const { return message_; }
    bool showDetails() const { return showDetails_; }
    void setShowDetails(bool open);
    // Disabled while the draft has no cuts.
    bool enabled() const { return draft_ && !draft_->cuts.empty(); }
    MixPeakText::Label label() const { return MixPeakText::label(peak_, checking()); }

private:
    void finish(std::optional<double> peak, std::optional<std::string> message);
    void notify();

    MainExecutor& main_;
    std::shared_ptr<Executor> pool_;
    Measure measure_;
    std::function<void()> changed_;
    std::optional<TimelineDraft> draft_;
    std::optional<CancellationToken> token_;  // the running check
    std::optional<double> peak_;
    std::optional<std::string> message_;
    bool showDetails_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // checks hold it weakly
    TaskScope checks_;  // closed by the destructor
};

}  // namespace kelmo
