#pragma once
// A document's saved timeline made playable outside the editor (the command-line
// checks): its clips probed, the cuts, levels, sounds and canvas checked as the
// editor opens them, and the player's program built from the result; and the
// program's whole sound as samples, for comparing a mix against other tools.
#include "platform/dispatch/Cancellation.h"
#include "projects/Session.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/TimelineProgram.h"

#include <vector>

namespace kelmo {

struct SavedTimeline {
    TimelineDraft draft;
    TimelineProgram program;

    // Throws Problem with the editor's or the player's sentence (a document without a
    // timeline or with no cuts: "Add a clip to preview the timeline."), or Cancelled.
    static SavedTimeline open(const Session& document, const CancellationToken& cancel = CancellationToken::none());
};

// The program's sound from 0 to its end as the player mixes it before the device
// (unclamped, a NaN kept): 48 kHz stereo float, interleaved, silence where nothing
// plays. Reads the program's opened files. Throws the renderer's Problem or Cancelled.
std::vector<float> programMixdown(const TimelineProgram& program,
                                  const CancellationToken& cancel = CancellationToken::none());

}  // namespace kelmo
