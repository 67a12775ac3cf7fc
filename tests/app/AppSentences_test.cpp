// The main window's sentences, as the user reads them.
#include "app/Kelmo.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(AppSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kFinishBeforeOpening, "Finish the current operation, then open the project."},
    });
}

}  // namespace
}  // namespace kelmo
