// The studio's status messages, as the user reads them.
#include "studio/Studio.h"
#include "studio/LivePlayback.h"
#include "studio/UndoHint.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Other tests compare against some of these constants by name, as the timeline tests do with
// kCheckTimelineAudio, and would not notice a changed wording. Here the text is spelled out, so
// rewording a message means changing this table too.
TEST(StudioSentences, TheUserReadsEachAsWritten) {
    // The undo hint starts with a space and a dot because it follows another sentence, as in
    // "Timeline updated · Ctrl+Z to undo".
    test::expectSentences({
        {Studio::kReopenDenoise, "Reopen Denoise on the current shot."},
        {Studio::kDenoiseUnavailable, "Wait for previews to finish or select only available files."},
        {Studio::kCheckTimelineAudio, "Check the volume and timing of your audio tracks."},
        {Studio::kTimelineProjectChanged, "The project changed. Reopen the timeline to use the current clips."},
        {LivePlayback::kCannotPlay, "Cannot play this clip."},
        {LivePlayback::kStopped, "Playback stopped. Check the source file."},
        {LivePlayback::kNoFrames, "No video frames were decoded. Try scrubbing the clip."},
        {LivePlayback::kNotRealTime,
         "This clip could not be previewed in real time. You can still scrub and export it."},
        {LivePlayback::kNotRendered, "This frame could not be rendered."},
        {kUndoHint, " · Ctrl+Z to undo"},
    });
}

}  // namespace
}  // namespace kelmo
