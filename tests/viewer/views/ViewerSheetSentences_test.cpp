// The pinned still's and the trim sheet's sentences, as the user reads them.
#include "viewer/views/ShotPin.h"
#include "viewer/views/TrimStudio.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(ViewerSheetSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {ShotPin::kFailure, "Couldn’t pin this preview."},
        {TrimPreviewPane::kUnavailable, "Frame unavailable"},
    });
}

}  // namespace
}  // namespace kelmo
