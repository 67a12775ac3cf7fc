// The sentences of exports and their failures, as the user reads them.
#include "delivery/DeliveryReport.h"
#include "delivery/ExportDestination.h"
#include "delivery/ExportDriver.h"
#include "delivery/Heartbeat.h"
#include "delivery/MovieExport.h"
#include "delivery/MoviePlan.h"
#include "delivery/SamplePump.h"
#include "delivery/SharedExport.h"
#include "delivery/StagedWrite.h"
#include "delivery/StillWriter.h"
#include "delivery/TemporalStream.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Each pair holds a message from the code and its full expected text, so a change of wording has
// to be made in both places. The typographic apostrophe in “can’t” is part of the text, and a
// straight one would not match. The limits are spelled out as well: the long edge sentence says
// 128 to 16,384 pixels, the same range that the export sheet names for photos and MOV clips, so a
// changed limit means changing the sentences too.
TEST(DeliverySentences, TheUserReadsEachAsWritten) {
    // Most entries are constants, but the encoder refusal and the narrow crop sentence are built
    // by functions from a codec name. The refusal is checked with both HEVC and H.264, which shows
    // that the name is inserted and not fixed. The MP4 checks need no such argument, since their
    // sentences name H.264 and stereo AAC outright.
    test::expectSentences({
        {kRetryHelp, "Retry failed and unfinished files only. Completed files stay untouched."},
        {kChooseFolderMessage, "Choose a folder for this export."},
        {kUnwritableFolderMessage, "Kelmo can’t write to this folder. Choose a writable folder for this export."},
        {kUnusableExportsMessage,
         "Kelmo can’t use this project’s Exports subfolder. Choose another destination for this export."},
        {Engine::kLongEdgeRangeMessage, "Choose a long edge from 128 to 16,384 pixels."},
        {Engine::kUnsupportedFormatMessage, "Unsupported export format."},
        {Engine::kTargetExistsMessage, "A file with this name already exists."},
        {Engine::kMissingLUTMessage, "A LUT is missing. Restore or replace it before exporting."},
        {Heartbeat::kStalledMessage,
         "The file stopped responding. Check access to the source and export folder, then retry."},
        {Engine::kFrameSizeMessage, "This clip could not be decoded at its original dimensions."},
        {Engine::kIncompleteSourceMessage, "Could not read the entire source."},
        {Engine::kMovieCheckMessage, "Movie failed its resolution, duration, or audio track check."},
        {Engine::kMP4VideoCheckMessage, "MP4 video failed its H.264 check."},
        {Engine::kMP4AudioCheckMessage, "MP4 audio failed its stereo AAC check."},
        {Engine::kTrackAttachMessage, "A track cannot be written to this movie."},
        {Engine::kEncodingIncompleteMessage, "Video encoding did not complete."},
        {Engine::encoderRefusedMessage("HEVC"), "This computer cannot encode this movie as HEVC."},
        {Engine::encoderRefusedMessage("H.264"), "This computer cannot encode this movie as H.264."},
        {Engine::kAACRefusedMessage, "This computer cannot encode stereo AAC audio."},
        {Engine::kMovieUnreadableMessage, "The movie could not be opened. Check your file access."},
        {Engine::kMissingVideoMessage, "Missing or unreadable video track."},
        {Engine::kTrimOutsideMessage, "The trim is outside this clip. Check its start and end points."},
        {Engine::kKeepOneFrameMessage, "Keep at least one frame when trimming."},
        {Engine::kOrientationMessage, "The movie’s orientation or display size isn’t supported."},
        {Engine::cropTooNarrowMessage("H.264"), "This crop is too narrow for H.264. Choose a wider crop or larger size."},
        {Engine::kEncoderStoppedMessage,
         "The movie encoder stopped accepting samples. Check your destination and try exporting again."},
        {kExportGoneMessage, "This export is no longer available. Export it again before sharing."},
        {kExportCollisionMessage, "Another file already has that name. Export again for a new name."},
        {Engine::kCannotCreateImageMessage, "Cannot create the full-size image."},
        {Engine::kCouldNotSaveImageMessage, "Could not save this image. Check folder permissions and available space."},
        {Engine::kFailedCheckMessage, "The exported image failed its size or color-depth check."},
        {Engine::kNoPixelsMessage, "A decoded video frame has no pixels."},
        {Engine::kTemporalDimensionsMessage, "Unexpected temporal input dimensions."},
        {Engine::kTemporalFilterMessage, "Kelmo could not apply the temporal filter."},
        {Engine::kTemporalFrameMessage, "Cannot allocate a 10-bit video frame."},
        {Engine::kTemporalMissingMessage, "Kelmo’s temporal filter is missing. Rebuild the app."},
    });
}

}  // namespace
}  // namespace kelmo
