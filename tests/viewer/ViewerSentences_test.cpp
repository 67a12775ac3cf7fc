// The viewer's help texts and failures, as the user reads them.
#include "viewer/ViewerReader.h"
#include "viewer/ViewerToolsState.h"
#include "viewer/TrimReader.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

// The full texts are typed out again here, so rewording a constant means editing its pair too.
// Some hold characters outside ASCII, such as the curly apostrophe in “Couldn’t” and the arrows,
// and the picker help has two spaces before its key, so an edit has to keep these as they are.
TEST(ViewerSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kPausedFrameMessage, "The exact paused frame is unavailable. Try another frame."},
        {kOriginalUnavailableMessage, "The original is unavailable."},
        {kNoDetailMessage, "No detail to display."},
        {kFullResolutionMessage, "Couldn’t load full resolution. Reconnect the original and try again."},
        {kClippingHelp, "J toggles preview stripes. Blue ↗ marks near black (0–5), red ↘ near white (250–255)."},
        {kPickerHelp, "Sample white balance from neutral gray  W"},
        {kHistogramHelp, "Luminance · shadows on the left, highlights on the right"},
        {TrimReader::kCannotPreview, "Cannot preview this frame."},
    });
}

}  // namespace
}  // namespace kelmo
