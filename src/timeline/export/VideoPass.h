#pragma once
// The video pass of a timeline export: the V1 cuts in order, one decoder per run of
// contiguous cuts of one file, every output frame of every cut graded, composed on
// the canvas when there is one, rendered and encoded, each sample appended through
// the writer under the stall rule. The video input is finished on every way out.
#include "delivery/SamplePump.h"
#include "engine/develop/Looks.h"
#include "platform/media/MovieWriter.h"
#include "timeline/export/TimelineShot.h"
#include "timeline/model/TimelineDraft.h"

#include <functional>
#include <optional>
#include <vector>

namespace kelmo::timeline_export {

struct VideoPass {
    MovieWriter& writer;
    int input;
    int width;
    int height;
    const std::optional<TimelinePlan>& plan;
    const std::vector<TimelineShot>& shots;
    const Engine::CubeLibrary& library;
    std::function<void(double)> progress;
    Engine::PumpActivity& activity;
    CancellationToken cancel;
};

void encodeVideo(const VideoPass& pass);

// Whether `next` continues `shot` in the very same asset without a gap.
bool continuesRun(const TimelineShot& shot, const TimelineShot& next);

// The output frames of a cut `length` long at `frameDuration`: each frame's start
// and duration from the cut's start, the last one shortened to what remains (or
// lengthened by up to the window tolerance).
std::vector<std::pair<MediaTime, MediaTime>> outputFrames(const MediaTime& length, const MediaTime& frameDuration);

// Progress: the share of `total` done once `upTo` is, at most 0.98, reported to
// `report` when it moved by 0.005 or more since `last`.
void reportProgress(double upTo, double total, double& last, const std::function<void(double)>& report);

}  // namespace kelmo::timeline_export
