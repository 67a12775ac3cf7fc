/*
 * Checks that a default Framing changes nothing, that equality and hashing agree, and that the
 * JSON form needs its five numbers. Values are built by position, in the order aspect, zoom,
 * angle, centerX, centerY, so reordering the members would change what these tests mean.
 */
#include "records/Framing.h"

#include "records/JsonCoding.h"
#include "support/JsonDom.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

TEST(FramingRecord, DefaultsAreTheIdentity) {
    const Framing f;
    EXPECT_EQ(f.aspect, 0);
    EXPECT_EQ(f.zoom, 1);
    EXPECT_EQ(f.angle, 0);
    EXPECT_EQ(f.centerX, 0.5);
    EXPECT_EQ(f.centerY, 0.5);
    EXPECT_TRUE(f.isIdentity());
    // Negative zero compares equal to zero and so still counts as the identity. The extra
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_TRUE((Framing{-0.0, 1, -0.0, 0.5, 0.5}).isIdentity());
    EXPECT_FALSE((Framing{0, 1, 0, 0.5, 0.51}).isIdentity());
}

TEST(FramingRecord, EqualityAndHashingCoverEveryField) {
    const Framing base{1.5, 2, 7.5, 0.3, 0.6};
    // Each entry differs from base in one field, so an equality that skipped a field would let one
    // of them pass as equal.
    const Framing changed[] = {{1.6, 2, 7.5, 0.3, 0.6}, {1.5, 2.1, 7.5, 0.3, 0.6}, {1.5, 2, -7.5, 0.3, 0.6},
                               {1.5, 2, 7.5, 0.31, 0.6}, {1.5, 2, 7.5, 0.3, 0.61}};
    for (const auto& c : changed) EXPECT_NE(c, base);
    const Framing zero{0, 1, 0, 0.5, 0.5}, negativeZero{-0.0, 1, -0.0, 0.5, 0.5};
    EXPECT_EQ(zero, negativeZero);
    // The two zeros differ in their bits. A hash taken over raw bits would separate equal values,
    // and the set lookup below would miss.
    EXPECT_EQ(hashValue(zero), hashValue(negativeZero));
    std::unordered_set<Framing> set{base, zero};
    EXPECT_EQ(set.count(negativeZero), 1u);
    const Framing nan{std::nan(""), 1, 0, 0.5, 0.5};
    EXPECT_FALSE(nan == nan);
}

TEST(FramingCoding, FiveRequiredNumbers) {
    const Framing f{16.0 / 9, 1.25, -3, 0.4, 0.55};
    const json j = toDom(f);
    EXPECT_EQ(j, json::parse(R"({"aspect": 1.7777777777777777, "zoom": 1.25, "angle": -3,
                                 "centerX": 0.4, "centerY": 0.55})"));
    EXPECT_EQ(fromDom<Framing>(json::parse(j.dump())), f);

    // Stored as read: out-of-range values are clamped where the framing is used, not here.
    const auto wide = fromDom<Framing>(json::parse(R"({"aspect": 50, "zoom": 0.5, "angle": 90, "centerX": 2,
                                      "centerY": -1, "note": "ignored"})"));
    EXPECT_EQ(wide, (Framing{50, 0.5, 90, 2, -1}));

    for (const char* key : {"aspect", "zoom", "angle", "centerX", "centerY"}) {
        json missing = j;
        missing.erase(key);
        EXPECT_THROW(fromDom<Framing>(missing), JsonDecodeError) << key;
        // A number in quotes is not converted to a number.
        json text = j;
        text[key] = "1";
        EXPECT_THROW(fromDom<Framing>(text), JsonDecodeError) << key;
        json null = j;
        null[key] = nullptr;
        EXPECT_THROW(fromDom<Framing>(null), JsonDecodeError) << key;
    }
    // Five numbers in the right order are not enough; they must be members of an object.
    EXPECT_THROW(fromDom<Framing>(json::array({1, 1, 0, 0.5, 0.5})), JsonDecodeError);
    // JSON has no way to write infinity, so encoding throws.
    EXPECT_THROW(encodeJson(Framing{INFINITY, 1, 0, 0.5, 0.5}), JsonEncodeError);
}

}  // namespace
}  // namespace kelmo
