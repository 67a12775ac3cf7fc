/*
 * Checks how bookmarked recipes, a text with a strength and a consistency, are kept as one JSON
 * list in a defaults store. Each test has its own in-memory store, so what one writes is not seen
 * by another; some write the stored bytes directly to reach states that toggle() does not produce.
 * Reading is all or nothing, and a write first puts unreadable bytes aside. Amounts are stored as
 * given and brought into 0 to 1 by reusable() when a recipe is used again.
 */
#include "shoot/SavedLooks.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

using List = std::vector<SavedRecipe>;

}  // namespace

TEST(SavedLooks, NothingStoredIsEmptyAndOneToggleStoresOne) {
    MemoryUserDefaults defaults;
    SavedLooks looks(defaults);
    EXPECT_TRUE(looks.recipes().empty());
    EXPECT_FALSE(looks.contains({"Natural light", 1, 0.8}));
    looks.toggle({"Natural light", 1, 0.8});
    EXPECT_EQ(looks.recipes(), (List{{"Natural light", 1, 0.8}}));
    // Pins the stored text itself, with keys in alphabetical order and the strength written as
    // 1.0, so a change of encoding shows here even if reading still works.
    EXPECT_EQ(*defaults.data(kSavedLooksKey), R"([{"consistency":0.8,"strength":1.0,"text":"Natural light"}])");
}

TEST(SavedLooks, BookmarkingReplacesTheSameTextAndGoesFirst) {
    MemoryUserDefaults defaults;
    SavedLooks looks(defaults);
    looks.toggle({"Golden hour", 0.6, 0.8});
    looks.toggle({"Moody", 1, 1});
    // The amounts differ from the stored ones, so this replaces the entry and moves it ahead of
    // Moody instead of removing it.
    looks.toggle({"Golden hour", 1.0, 0.8});
    EXPECT_EQ(looks.recipes(), (List{{"Golden hour", 1.0, 0.8}, {"Moody", 1, 1}}));
}

TEST(SavedLooks, TogglingAgainRemovesAndChangedAmountsReplace) {
    MemoryUserDefaults defaults;
    SavedLooks looks(defaults);
    looks.toggle({"Golden hour", 1, 0.8});
    // Text and both amounts match the stored entry, and that is what turns a toggle into a
    // removal.
    looks.toggle({"Golden hour", 1, 0.8});
    EXPECT_TRUE(looks.recipes().empty());
    looks.toggle({"Golden hour", 1, 0.8});
    looks.toggle({"Golden hour", 1, 0.5});
    EXPECT_EQ(looks.recipes(), (List{{"Golden hour", 1, 0.5}}));
}

TEST(SavedLooks, AmountsCompareExactly) {
    MemoryUserDefaults defaults;
    SavedLooks looks(defaults);
    looks.toggle({"Airy", 0.8, 0.8});
    EXPECT_TRUE(looks.contains({"Airy", 0.8, 0.8}));
    EXPECT_FALSE(looks.contains({"Airy", 0.80000001, 0.8}));
    // NaN differs from itself, so a recipe holding one would never be found again by comparison.
    EXPECT_FALSE(SavedRecipe({"Airy", NAN, 0.8}) == SavedRecipe({"Airy", NAN, 0.8}));
}

TEST(SavedLooks, RemovingTakesEveryBookmarkOfExactlyThatText) {
    MemoryUserDefaults defaults;
    // toggle() replaces an entry of the same text, so a list with two Warm entries has to be
    // written straight into the store.
    defaults.setData(kSavedLooksKey, R"([{"text":"a","strength":1,"consistency":1},)"
                                     R"({"text":"Warm","strength":1,"consistency":1},)"
                                     R"({"text":"b","strength":1,"consistency":1},)"
                                     R"({"text":"warm","strength":1,"consistency":1},)"
                                     R"({"text":"Warm","strength":0.5,"consistency":1}])");
    SavedLooks looks(defaults);
    // Amounts play no part in removal but letter case does: both Warm entries go, warm stays, and
    // the rest keep their order.
    looks.remove("Warm");
    EXPECT_EQ(looks.recipes(), (List{{"a", 1, 1}, {"b", 1, 1}, {"warm", 1, 1}}));
}

struct DecodeCase {
    const char* name;
    const char* data;
    std::size_t count;
};

class SavedLooksDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SavedLooksDecoding, AnyFailureReadsAsEmpty) {
    MemoryUserDefaults defaults;
    defaults.setData(kSavedLooksKey, GetParam().data);
    EXPECT_EQ(SavedLooks(defaults).recipes().size(), GetParam().count) << GetParam().name;
}

// One bad entry empties the whole list, so the row with one good and one bad recipe expects 0, not
// 1. Unknown keys are ignored, and amounts outside 0 to 1 are accepted on reading.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedLooksDecoding,
    ::testing::Values(DecodeCase{"empty data", "", 0}, DecodeCase{"not JSON", "{oops", 0},
                      DecodeCase{"an object", R"({"text":"a","strength":1,"consistency":1})", 0},
                      DecodeCase{"no consistency", R"([{"text":"a","strength":1}])", 0},
                      DecodeCase{"a string amount", R"([{"text":"a","strength":"1","consistency":1}])", 0},
                      DecodeCase{"a number text", R"([{"text":1,"strength":1,"consistency":1}])", 0},
                      DecodeCase{"one bad of two",
                                 R"([{"text":"a","strength":1,"consistency":1},{"text":"b","strength":1}])", 0},
                      DecodeCase{"extra keys", R"([{"text":"a","strength":1,"consistency":1,"more":[1]}])", 1},
                      DecodeCase{"out of range kept", R"([{"text":"a","strength":5,"consistency":-2}])", 1},
                      DecodeCase{"empty array", "[]", 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SavedLooks, UnreadableDataIsKeptAsideBeforeTheNextWrite) {
    MemoryUserDefaults defaults;
    // Without a consistency the entry cannot be decoded, so the list reads as empty although bytes
    // are stored.
    const std::string old = R"([{"text":"Golden hour","strength":1}])";
    defaults.setData(kSavedLooksKey, old);
    SavedLooks looks(defaults);
    looks.toggle({"Moody", 1, 0.8});
    EXPECT_EQ(looks.recipes(), (List{{"Moody", 1, 0.8}}));
    std::vector<std::string> copies;
    // The rest of the copy's key is left open: rfind from position 0 is a prefix test.
    for (const std::string& key : defaults.keys())
        if (key.rfind(std::string(kSavedLooksKey) + ".unreadable.", 0) == 0) copies.push_back(key);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(defaults.data(copies[0]), old);
    // A readable list is overwritten without a copy.
    looks.remove("Moody");
    // The two keys are the live list and the one copy. Removing the last recipe writes an empty
    // array and does not delete the key.
    EXPECT_EQ(defaults.keys().size(), 2u);
    EXPECT_EQ(*defaults.data(kSavedLooksKey), "[]");
}

TEST(SavedLooks, AnEncodingFailureChangesNothing) {
    MemoryUserDefaults defaults;
    SavedLooks looks(defaults);
    looks.toggle({"Moody", 1, 0.8});
    const std::string before = *defaults.data(kSavedLooksKey);
    // JSON has no NaN, and the two bytes in the next call are not valid UTF-8. Both toggles must
    // return without throwing and leave the stored bytes as they were.
    looks.toggle({"Bad", NAN, 0.8});
    looks.toggle({std::string("\xFF\xFE", 2), 1, 0.8});
    EXPECT_EQ(*defaults.data(kSavedLooksKey), before);
}

struct ClampCase {
    double in;
    double out;
};

class ReusedAmounts : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ReusedAmounts, AreWithinTheSliders) {
    // Both amounts get the same input, so a rule applied to just one of them fails.
    const SavedRecipe r = reusable({"a", GetParam().in, GetParam().in});
    EXPECT_EQ(r.strength, GetParam().out);
    EXPECT_EQ(r.consistency, GetParam().out);
}

// Finite values are clamped, so 5 becomes 1, but what is not finite becomes 0. A plain clamp would
// turn positive infinity into 1.
INSTANTIATE_TEST_SUITE_P(Table, ReusedAmounts,
                         ::testing::Values(ClampCase{5, 1}, ClampCase{-2, 0}, ClampCase{0.4, 0.4},
                                           ClampCase{NAN, 0}, ClampCase{INFINITY, 0}, ClampCase{-INFINITY, 0}));
