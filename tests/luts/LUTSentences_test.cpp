// The sentences of the LUT library and its previews, as the user reads them.
#include "luts/LUTPreviews.h"
#include "luts/LUTVault.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(LUTSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kFramePreparationFailed, "Couldn’t prepare this frame."},
        {kComparisonFailed, "Couldn’t prepare a comparison for this frame."},
        {kLUTRenderFailed, "Couldn’t render this LUT."},
        {kCatalogInvalid, "The saved LUT catalog is invalid."},
        {kChooseLocalCube, "Choose a local .cube file."},
        {kCubeTooLarge, "Choose a .cube file smaller than 48 MB."},
        {kLookUnavailable, "This look is unavailable."},
        {kLUTChangedOnDisk, "The LUT changed on disk. Reload it before saving or sharing."},
        {kLUTChanged, "The LUT changed. Choose it again."},
    });
}

}  // namespace
}  // namespace kelmo
