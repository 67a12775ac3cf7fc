#pragma once
// The layer compositor of the playing timeline: a serial strand that owns the open
// layer streams, keyed by layer id. Each tick it grades the V1 frame, reads every
// visible layer through its stream (a layer that shows V1's own frame, or a frame
// another layer already reads, is not read again), reads in parallel on the shared
// pool (at most three at a time while a stream must be opened, all at once
// otherwise), and composes the canvas at 1,280 pixels. A stream is kept from tick to
// tick while it still fits: the same layer record, an edge at least the one planned,
// and a source time from its last one up to 2 s later. The player replaces the whole
// compositor when playback stops or the plan goes, which closes every stream.
//
// readLayers and render run on strand() only, one at a time.
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Uuid.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/TimelineLayerStream.h"
#include "timeline/player/TimelineProgram.h"
#include "viewer/LiveWindow.h"

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kelmo {

class TimelineLiveComposite {
public:
    // A stream serves later times up to this far ahead of its last one.
    static constexpr double kReuseSpan = 2;
    static constexpr std::size_t kOpeningReads = 3;

    TimelineLiveComposite();
    ~TimelineLiveComposite();

    // Where its work runs, one job at a time.
    Executor& strand() { return *strand_; }

    // The graded picture of every active layer at timeline second `time` that has one;
    // `v1` is this tick's graded V1 frame, or none for the prewarm before playback.
    // Throws Problem ("Reconnect NAME to preview this layer.", the streams' sentences)
    // or Cancelled; the first failing read cancels the others of the tick.
    std::unordered_map<Uuid, pixel::Image> readLayers(const TimelineProgram::Shot& shot,
                                                      const std::optional<pixel::Image>& v1,
                                                      const Engine::CubeLibrary& library, const TimelinePlan& plan,
                                                      double time, const CancellationToken& cancel);

    // One tick: `pixels` is the V1 frame as decoded (upright), `time` the composite
    // time within the shot. Returns the composed picture; throws as readLayers, or
    // Problem "Cannot render NAME." when the render gives nothing.
    pixel::Bitmap render(const TimelineProgram::Shot& shot, std::size_t index, const pixel::Image& pixels,
                         LiveWindow& history, const Engine::CubeLibrary& library, const TimelinePlan& plan,
                         double time, const CancellationToken& cancel);

    // For tests and benchmarks: open streams, and counts since creation.
    std::size_t streamCount() const { return streams_.size(); }
    const TimelineLayerStream* stream(const Uuid& id) const;
    int opens() const { return opens_; }
    int reads() const { return reads_; }
    // The most reads that ran at once in one tick.
    int widestTick() const { return widest_; }

private:
    std::shared_ptr<QueueExecutor> strand_;
    std::unordered_map<Uuid, std::unique_ptr<TimelineLayerStream>> streams_;
    int opens_ = 0;
    int reads_ = 0;
    int widest_ = 0;
};

}  // namespace kelmo
