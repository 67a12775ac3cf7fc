// The crop-and-masks editor's sentences, as the user reads them.
#include "framing/views/FramingCanvas.h"
#include "framing/FramingRenderer.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(FramingSheetSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {FramingCanvas::kRenderFailed, "Couldn’t render this edit. Try a different setting."},
        {FramingRenderer::kCannotPreview, "Cannot preview this frame."},
    });
}

}  // namespace
}  // namespace kelmo
