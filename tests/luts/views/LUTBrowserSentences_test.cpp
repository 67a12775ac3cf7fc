// The LUT browser's sentences, as the user reads them.
#include "luts/views/LocalLUTBrowser.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(LUTBrowserSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kShotChanged, "The shot changed. Reopen the LUT browser."},
        {kLUTUnavailable, "The LUT is unavailable. Select it again."},
    });
}

}  // namespace
}  // namespace kelmo
