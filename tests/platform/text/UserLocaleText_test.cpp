// Lower-casing in the user's locale: the locale comes from the environment, set here
// before anything in the program asks ICU for it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/text/UnicodeText.h"

namespace kelmo::text {
namespace {

const bool kTurkishUser = [] {
    setenv("LC_ALL", "tr_TR.UTF-8", 1);
    return true;
}();

TEST(UserLocaleText, FollowsTheUsersLocale) {
    ASSERT_TRUE(kTurkishUser);
    // A Turkish user's dotless capital I lowers to dotless ı, and İ to a plain i.
    EXPECT_EQ(lowercaseForUser("CLIP"), "clıp");
    EXPECT_EQ(lowercaseForUser("İZMİR"), "izmir");
    // The root locale's mapping is unchanged by the user's.
    EXPECT_EQ(lowercase("CLIP"), "clip");
    EXPECT_EQ(lowercaseForUser("ÉTÉ"), "été");
}

}  // namespace
}  // namespace kelmo::text
