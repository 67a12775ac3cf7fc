#pragma once
// Writes the timeline into the staged movie file and checks what was written: the
// writer with the container's settings, the video pass on the calling thread and
// the soundtrack on a thread of its own (each appending to its own input, the
// writer interleaving them), the file finished, flushed, then read back.
#include "delivery/SamplePump.h"
#include "delivery/StagedWrite.h"
#include "engine/develop/Looks.h"
#include "timeline/export/TimelineShot.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineMix.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::timeline_export {

struct MovieJob {
    const std::vector<TimelineShot>& shots;
    int width = 0;
    int height = 0;
    bool mp4 = false;
    const Engine::CubeLibrary& library;
    const TimelineMix& mix;
    const std::optional<TimelinePlan>& plan;
    std::function<void(double)> progress;
    const Engine::PumpClock* clock = nullptr;  // the system's when null
    std::string fileName;  // the destination's name, for the sentence of a failed write
};

void writeTimelineMovie(const MovieJob& job, const StagedFile& file, const CancellationToken& cancel);

// A failure of the timeline's writer as the timeline export reports it: the movie
// writer's own "encoding did not complete" becomes the timeline's sentence; any
// other failure (a full disk naming the file, a cancellation) passes unchanged.
std::exception_ptr timelineWriteFailure(std::exception_ptr failure);

// What the read-back check expects of the written file.
struct MovieExpectation {
    bool mp4 = false;
    int width = 0;
    int height = 0;
    double duration = 0;  // seconds: the end of V1
    bool sound = false;
};

// Throws Problem(kMovieCheckMessage) or Problem(kSoundCheckMessage).
void verifyTimelineMovie(const std::string& path, const MovieExpectation& expected);

}  // namespace kelmo::timeline_export
