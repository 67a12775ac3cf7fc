// The inspector's notes, help texts and failures, as the user reads them.
#include "inspector/CameraChooser.h"
#include "inspector/InspectorPanel.h"
#include "inspector/NoiseReader.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// Some of these texts are also the messages of Problems thrown by the noise reader, so they need
// to read as whole sentences.
TEST(InspectorSentences, TheUserReadsEachAsWritten) {
    // The wording is spelled out in full, with curly apostrophes, the single-character ellipsis
    // and two spaces before a shortcut. Other tests compare with the constants themselves and
    // would not notice a changed wording, so a constant and its row here change together.
    test::expectSentences({
        {kSdrNote, "For viewing and SDR delivery."},
        {kLogOutputNote,
         "Log output stays flat. MOV files use SDR tags. Set the destination profile manually in Resolve."},
        {kInputLUTNote, "This input LUT replaces the built-in conversion."},
        {kNoProfileNote, "No confirmed profile. Choose the gamma and gamut recorded by your camera."},
        {kChooseHelp, "Choose a camera profile or an input LUT"},
        {kBrowseHelp, "Preview LUTs on this shot  Ctrl+L"},
        {kAutoHelp, "Balance exposure and color  Ctrl+B"},
        {kResetHelp, "Reset all adjustments  Ctrl+Shift+R"},
        {kMatchHelp, "Balance the other shots against this one and apply its look  Ctrl+Shift+M"},
        {kPreparingText, "Preparing RAW photos…"},
        {kNoSourcePixels, "No source pixels."},
        {kTemporalUnavailable, "Kelmo’s temporal filter could not load."},
        {kMissingPreview, "Missing preview."},
        {kDetailRenderFailed, "Couldn’t render the detail preview."},
    });
}

}  // namespace
}  // namespace kelmo
