#include "platform/core/Problem.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

TEST(Problem, DescriptionIsExactlyTheMessage) {
    try {
        throw Problem("The file could not be opened. Choose it again.");
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "The file could not be opened. Choose it again.");
    }
    EXPECT_FALSE(Problem().message().has_value());
    EXPECT_STREQ(Problem().what(), "");
}

}  // namespace
}  // namespace kelmo
