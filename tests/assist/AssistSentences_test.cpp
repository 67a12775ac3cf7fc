// The look prompt's hint and the help assistant's labels, as the user reads them.
#include "assist/LookPrompt.h"
#include "assist/GradeHelp.h"

#include <gtest/gtest.h>

#include "support/Sentences.h"

namespace kelmo {
namespace {

TEST(AssistSentences, TheUserReadsEachAsWritten) {
    test::expectSentences({
        {kLookPromptHint,
         "Try a color or light change like “slightly warmer” or “lift shadows and soften highlights”."},
        {GradeHelp::kSuggested, "Suggested guide"},
        {GradeHelp::kQuickGuide, "Quick guide"},
        {GradeHelp::kLocalSearch, "Local search"},
        {GradeHelp::kMatchedByModel, "Matched by on-device AI"},
        {GradeHelp::kModelFailed, "AI unavailable · Local search"},
        {GradeHelp::kModelTimedOut, "AI timed out · Local search"},
    });
}

}  // namespace
}  // namespace kelmo
