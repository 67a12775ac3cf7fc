#pragma once
// The decoders of the canvas's visible video layers during an export. Layers that
// show the same footage at the same times (same source, offset, in and out point)
// form one group and share one decoder; a group's decoder opens at the first output
// frame at which its layer is active and closes at the first one after. Every
// output frame gets the graded picture of each active layer. When a layer is active
// and at which source time is the player's rule (LayerSamples.h).
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "timeline/export/VideoStream.h"
#include "timeline/model/TimelineDraft.h"

#include <map>
#include <unordered_map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kelmo::timeline_export {

// Ticks of 600,000 a second nearest to `seconds`, halves away from zero.
std::int64_t ticksOf(double seconds);

class LayerStreams {
public:
    LayerStreams(const TimelinePlan& plan, const CancellationToken& cancel);

    // The graded picture of every layer active at `t` (seconds), by layer id.
    std::unordered_map<Uuid, pixel::Image> advance(const Engine::CubeLibrary& library, double t);

    // Throws "The layer “…” falls between output frames…" for the first visible layer
    // that starts before `end` (seconds) and was never drawn.
    void checkLayersSampled(double end) const;

    // The groups of visible layers (tests).
    const std::vector<std::vector<VideoLayer>>& groups() const { return groups_; }
    std::size_t openStreams() const { return active_.size(); }

private:
    std::unique_ptr<VideoStream> open(const VideoLayer& layer);

    TimelinePlan plan_;
    CancellationToken cancel_;
    std::vector<std::vector<VideoLayer>> groups_;
    std::map<Uuid, std::unique_ptr<VideoStream>> active_;
    std::set<Uuid> sampled_;
    AssetTable assets_;
    const Engine::CubeLibrary* library_ = nullptr;  // the one of the current advance
};

// The graded picture of a layer stream at source time `time`. With `reuse` the
// graded centre is kept and returned while the centre does not change.
pixel::Image layerFrame(VideoStream& stream, const MediaTime& time, const Engine::CubeLibrary& library, bool reuse);

}  // namespace kelmo::timeline_export
