// The Visual Grade sheet's sentences, as the user reads them.
#include "assist/views/GradeStudio.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(GradeStudioSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {GradeStudio::kCannotPreview, "Cannot preview this shot."},
        {GradeStudio::kCannotRender, "Couldn’t render this grade. Try a different look."},
    });
}

}  // namespace
}  // namespace kelmo
