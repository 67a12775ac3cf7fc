#include "platform/core/CostCache.h"

#include <gtest/gtest.h>

#include <string>

namespace kelmo {
namespace {

TEST(CostCache, KeepsTheRecentlyUsedWithinItsLimit) {
    CostCache<std::string, int> cache(10);
    cache.insert("a", 1, 4);
    cache.insert("b", 2, 4);
    EXPECT_EQ(cache.find("a"), 1);  // "a" is now the most recent
    cache.insert("c", 3, 4);        // 12 > 10: "b" goes
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.find("a"), 1);
    EXPECT_EQ(cache.find("c"), 3);
    EXPECT_EQ(cache.totalCost(), 8u);

    cache.insert("a", 5, 2);  // replaced, at its new cost
    EXPECT_EQ(cache.find("a"), 5);
    EXPECT_EQ(cache.totalCost(), 6u);

    cache.insert("huge", 9, 11);  // more than the limit alone: not kept, nothing else lost
    EXPECT_FALSE(cache.contains("huge"));
    EXPECT_EQ(cache.size(), 2u);

    cache.insert("d", 4, 10);  // exactly the limit: everything else goes
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find("d"), 4);
    EXPECT_FALSE(cache.find("a"));
    cache.erase("d");
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(CostCache, ACountLimitDropsTheLeastRecentlyUsedToo) {
    CostCache<std::string, int> cache(100, 2);
    EXPECT_EQ(cache.countLimit(), 2u);
    cache.insert("a", 1, 1);
    cache.insert("b", 2, 1);
    EXPECT_TRUE(cache.find("a"));  // "b" is now the least recently used
    cache.insert("c", 3, 1);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_EQ(cache.totalCost(), 2u);
}

}  // namespace
}  // namespace kelmo
