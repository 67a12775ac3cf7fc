/*
 * Checks that identifiers parse strictly, print in upper case and come out random and distinct.
 */
#include "records/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace kelmo {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    const auto id = Uuid::parse("e621e1f8-c36c-495a-93fc-0C247A3E6E5F");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(Uuid::parse(id->string()), id);
    // Refused here are a missing digit, an underscore in place of a hyphen, a letter outside
    // hexadecimal, and surrounding braces.
    for (const char* bad : {"", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto id = Uuid::random();
        // Character 14 opens the third group and holds the version. Character 19 opens the fourth,
        // where the variant bits 10 allow only 8, 9, A or B.
        EXPECT_EQ(id.string()[14], '4');
        EXPECT_NE(std::string("89AB").find(id.string()[19]), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace kelmo
