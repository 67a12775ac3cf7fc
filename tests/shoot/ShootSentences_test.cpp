// The Grade Shoot sheet's sentences, as the user reads them.
#include "shoot/ClipSampling.h"
#include "shoot/ShotReading.h"
#include "shoot/ShootLabels.h"
#include "shoot/ShootStudio.h"
#include "shoot/SavedLooks.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Each constant is paired with the exact sentence it must hold, typographic apostrophes included,
// so a reworded message has to be changed in both places. The last pair fixes the default prompt,
// which the ShootStudio tests also spell out when they check a newly opened sheet or apply the
// same prompt again.
TEST(ShootSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {shoot::kUnreadableMovieMessage, "Couldn’t read this movie."},
        {shoot::kTrimRangeMessage, "Check the trim range for this clip."},
        {shoot::kNoSampledFramesMessage, "Couldn’t sample the video track."},
        {shoot::kMissingCameraLUTMessage, "Restore the missing camera LUT."},
        {shoot::kMissingCreativeLUTMessage, "Restore the missing creative LUT."},
        {shoot::kNoShotsMessage, "Select photos or clips to grade."},
        {shoot::kReplaceMessage,
         "Version A stays intact. Choose Keep existing B to skip those shots, or confirm to replace them. One Ctrl+Z undoes this batch."},
        {shoot::kDefaultPrompt, "Natural light"},
    });
}

}  // namespace
}  // namespace kelmo
