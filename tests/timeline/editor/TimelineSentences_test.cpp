// The timeline's sentences, as the user reads them.
#include "timeline/export/TimelineExporter.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/editor/TimelineExportRules.h"
#include "timeline/editor/TimelineControls.h"
#include "timeline/player/MixPeak.h"
#include "timeline/player/MixPeakText.h"
#include "timeline/player/TimelinePlayback.h"
#include "timeline/strip/InspectorMotion.h"
#include "timeline/strip/TimelineLayerGesture.h"
#include "timeline/strip/TimelinePanel.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Holds the exact wording, so that a sentence cannot change unnoticed. Spacing and typography
// count: the minus sign in "−1 dBFS", the curly apostrophe, the en dash and the middle dots are
// not their plain keyboard forms, and the outer spaces of " – Timeline" and "Mix peak  ·  " belong
// to the text. Figures such as 1,000 keyframes, eight layers or 16,384 pixels are written out
// here, so a changed limit needs its row changed as well.
TEST(TimelineSentences, TheUserReadsEachAsWritten) {
    // Each row sets a constant beside a literal copy of it. The right side must stay a literal,
    // since comparing a constant with itself would prove nothing. A new wording is entered in both
    // places, and some sentences appear in further tests too: the shortcut hint, the missing
    // beats, the refused layer and the keyframe limit are spelled out there again. That limit also
    // has two constants, one in TimelineStudio and one in InspectorMotion, and their rows keep the
    // two texts equal.
    test::expectSentences({
        {TimelineExporter::kTimelineMessage, "Check the clips and sound settings in the timeline."},
        {TimelineExporter::kCanvasMessage,
         "Check the timeline canvas, video layers and animation before exporting."},
        {TimelineExporter::kContainerMessage, "Choose a local QuickTime movie (.mov) or sharing copy (.mp4)."},
        {TimelineExporter::kLongEdgeMessage, "Choose a long edge from 128 to 16,384 pixels."},
        {TimelineExporter::kExistsMessage, "A file with this name already exists."},
        {TimelineExporter::kCollisionMessage, "Another file already has that name. Choose a new name."},
        {TimelineExporter::kTemporalMessage, "Kelmo’s temporal filter is missing. Rebuild the app."},
        {TimelineExporter::kNarrowMessage,
         "The first crop is too narrow to encode. Choose a wider crop or larger size."},
        {TimelineExporter::kMovieCheckMessage,
         "Movie failed its codec, resolution, duration or audio track check."},
        {TimelineExporter::kSoundCheckMessage, "The movie soundtrack failed its format or timing check."},
        {TimelineExporter::kSoundEncoderMessage,
         "This computer cannot encode the timeline soundtrack."},
        {TimelineExporter::kCanvasChangedMessage, "The timeline canvas changed while rendering."},
        {TimelineExporter::kLayerMissingMessage, "A video layer is missing its original."},
        {TimelineExporter::kIncompleteMessage, "Timeline encoding did not complete."},
        {TimelineStudio::kMissingLUTs, "Restore any missing LUTs on your clips before editing the timeline."},
        {TimelineStudio::kLayerRefused, "Move the playhead earlier or free a video layer first."},
        {TimelineStudio::kKeyframeLimit, "This clip has reached 1,000 keyframes."},
        {TimelineStudio::kNoBeats, "No nearby beats to trim to. Try another track or change its timing."},
        {TimelineStudio::kProjectChanged, "The project changed. Reopen the timeline to use the current clips."},
        {kTimelineNameSuffix, " – Timeline"},
        {kTimelineExportNote,
         "Canvas and visible layers run to the end of V1. Audio uses the full mix. Solo affects playback only."},
        {kHintShortcuts, "Space  Play    ·    Ctrl+B  Split"},
        {MixPeak::kInvalidSettings, "Check the timeline audio settings."},
        {MixPeak::kInvalidSamples, "The timeline contains invalid audio samples."},
        {MixPeak::kUnexpectedFormat, "Unexpected audio format while checking peaks."},
        {MixPeak::kCannotRead, "Cannot read the timeline mix."},
        {MixPeakText::kHelp, "Measure the full mix for clipping. Click the result for details."},
        {MixPeakText::kLowerMaster, "Lower master to peak at −1 dBFS"},
        {MixPeakText::kCaption, "Highest sample in the stereo export mix. Solo only affects preview."},
        {MixPeakText::kHeadline, "Mix peak  ·  "},
        {TimelinePlayback::kCannotPlay, "Cannot play the timeline."},
        {TimelinePlayback::kStopped, "Playback stopped. Check the source files."},
        {InspectorMotion::kKeyLimitMessage, "This clip has reached 1,000 keyframes."},
        {TimelineLayerText::kTrimStart, "Trim start one frame"},
        {TimelineLayerText::kTrimEnd, "Trim end one frame"},
        {TimelineLayerText::kMoveToStart, "Move to start"},
        {TimelinePanel::kAddLayerHelp, "Add a video layer at the playhead. Up to eight picture layers."},
        {TimelinePanel::kPictureOnly, "Picture only. Use Add audio for sound."},
        {TimelinePanel::kCropNote,
         "Choose an aspect or zoom in to reframe this layer. Other uses of the same clip stay unchanged."},
    });
}

}  // namespace
}  // namespace kelmo
