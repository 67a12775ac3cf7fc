/*
 * Asks the system's model on Linux for an answer and expects it to exist, call itself unavailable
 * and reply with no answer.
 */
#include "platform/language/LanguageModel.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(LanguageModel, TheSystemModelOnLinuxIsUnavailableAndFailsEveryRequest) {
    auto model = systemLanguageModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->availability(), ModelAvailability::unavailable);
    bool replied = false;
    LanguageRequest request;
    request.prompt = "How do I crop?";
    request.answers = {"Crop and straighten", "Other"};
    model->respond(request, [&](std::optional<std::string> answer) {
        replied = true;
        EXPECT_FALSE(answer);
    });
    // Nothing waits here, so the reply has to come before respond() returns.
    EXPECT_TRUE(replied);
}

}  // namespace
}  // namespace kelmo
