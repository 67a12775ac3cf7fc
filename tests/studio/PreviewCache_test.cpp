/*
 * Drives BasicPreviewCache with a fake picture whose cost is plain arithmetic, so evictions can be
 * traced in bytes and no image is decoded. A call to source goes through the cache to the loader
 * it was built with, and the date function given beside it must yield a date for the result to be
 * kept. Fixture counts the loads, so a test tells a hit from a miss by whether the counter moved.
 * The tests with threads block inside the loader until a flag is set, and wait for their group
 * before reading the results.
 */
#include "studio/PreviewCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/dispatch/Group.h"
#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {
namespace {

// A decoded picture as the cache sees it: a size and a number of neighbour frames.
struct FakePicture {
    // 64-bit fields keep the product in cacheCost in 64 bits. The default picture costs 1800 ×
    // 1800 × 8 = 25,920,000 bytes.
    std::int64_t width = 1800, height = 1800, neighbours = 0;
    std::string from;
    std::int64_t cacheCost() const { return width * height * 8 * (neighbours + 1); }
};

// The path need not exist, because the loader and the date function of these tests never touch the
// disk.
Frame still(const std::string& name) { return Frame{Url::fromFilePath("/shoot/" + name)}; }

struct Fixture {
    std::atomic<int> loads{0};
    // Runs inside the loader once the load is counted, and may block there. Replace it only while
    // no load is running: a std::function has no locking of its own.
    std::function<void()> duringLoad = [] {};
    BasicPreviewCache<FakePicture> cache;

    // The loader captures this, so the fixture must stay where it was built. The counter and the
    // hook are declared before the cache and so outlive it. The constant date keeps a repeated
    // request from looking like a changed file.
    explicit Fixture(std::int64_t budget = 117'440'512)
        : cache(budget,
                [this](const Frame& item, double longEdge, double) {
                    EXPECT_EQ(longEdge, 1800);
                    loads++;
                    duringLoad();
                    return FakePicture{1800, 1800, 0, item.url.lastPathComponent()};
                },
                [](const Url&) { return std::optional<Date>(Date{1000}); }) {}
};

TEST(PreviewCache, CostChargesHalfFloatPixelsForThePictureAndEachNeighbour) {
    // The extra parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces. 1800 × 1200 × 8 is 17,280,000, and two neighbours
    // make it three times that.
    EXPECT_EQ((FakePicture{1800, 1200, 0}.cacheCost()), 17'280'000);
    EXPECT_EQ((FakePicture{1800, 1200, 2}.cacheCost()), 51'840'000);
    EXPECT_EQ(previewCacheBudget(15'999'999'999ull), 117'440'512);
    // The larger budget starts at exactly this value; one less still gives 112 MiB.
    EXPECT_EQ(previewCacheBudget(16'000'000'000ull), 209'715'200);
}

TEST(PreviewCache, SameKeyHitsAndAnotherPositionIsAnotherEntry) {
    Fixture f;
    f.cache.source(still("a.jpg"), 0.5);
    f.cache.source(still("a.jpg"), 0.5);
    EXPECT_EQ(f.loads, 1);
    f.cache.source(still("a.jpg"), 0.6);
    EXPECT_EQ(f.loads, 2);
    EXPECT_EQ(f.cache.count(), 2u);
}

TEST(PreviewCache, TheBudgetEvictsTheLeastRecentlyUsedUnprotectedEntry) {
    Fixture f;  // 112 MiB: four 1800×1800 pictures fit (103,680,000 bytes)
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) f.cache.source(still(name), 0);
    EXPECT_EQ(f.cache.bytes(), 103'680'000);
    f.cache.source(still("1.jpg"), 0);  // 1 is now the most recent
    // A fifth picture would make 129,600,000 bytes, over the 117,440,512 allowed. The hit above
    // left the order 2, 3, 4, 1, so dropping 2 is enough.
    f.cache.source(still("5.jpg"), 0);
    EXPECT_EQ(f.cache.count(), 4u);
    EXPECT_FALSE(f.cache.contains(still("2.jpg").url));
    EXPECT_TRUE(f.cache.contains(still("1.jpg").url));
}

TEST(PreviewCache, NeverHoldsMoreThanTwelve) {
    // Thirteen pictures come to 336,960,000 bytes, far below this budget, so the limit on the
    // count is what drops the first one.
    Fixture f(1'000'000'000'000);
    for (int i = 0; i < 13; ++i) f.cache.source(still(std::to_string(i) + ".jpg"), 0);
    EXPECT_EQ(f.cache.count(), 12u);
    EXPECT_FALSE(f.cache.contains(still("0.jpg").url));
}

TEST(PreviewCache, ProtectedPicturesAreNeverDisplacedByUnprotectedOnes) {
    Fixture f;
    std::unordered_set<Url> near;
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) near.insert(still(name).url);
    // The fifth name is protected before it is loaded, so that its later arrival can be compared
    // with that of the unprotected outsider.
    near.insert(still("5.jpg").url);
    f.cache.setNear(near);
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) f.cache.source(still(name), 0);
    auto outsider = f.cache.source(still("x.jpg"), 0);  // returned, not stored
    EXPECT_EQ(outsider.from, "x.jpg");
    EXPECT_FALSE(f.cache.contains(still("x.jpg").url));
    EXPECT_EQ(f.cache.count(), 4u);
    f.cache.source(still("5.jpg"), 0);  // protected: evicts the oldest of any kind
    EXPECT_TRUE(f.cache.contains(still("5.jpg").url));
    EXPECT_FALSE(f.cache.contains(still("1.jpg").url));
}

TEST(PreviewCache, APictureLargerThanTheBudgetIsReturnedButNotStored) {
    // The picture costs 100 × 100 × 8 = 80,000 bytes against a budget of 1000, so evicting others
    // could not make room for it.
    BasicPreviewCache<FakePicture> cache(
        1000, [](const Frame&, double, double) { return FakePicture{100, 100, 0}; },
        [](const Url&) { return std::optional<Date>(Date{1}); });
    EXPECT_EQ(cache.source(still("big.jpg"), 0).width, 100);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(PreviewCache, AFileWithoutADateIsLoadedEveryTime) {
    std::atomic<int> loads{0};
    // The default picture fits this budget, which leaves the missing date as the reason that
    // nothing is stored.
    BasicPreviewCache<FakePicture> cache(
        117'440'512, [&](const Frame&, double, double) { loads++; return FakePicture{}; },
        [](const Url&) { return std::optional<Date>(); });
    cache.source(still("a.jpg"), 0);
    cache.source(still("a.jpg"), 0);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(cache.count(), 0u);
}

TEST(PreviewCache, ConcurrentAskersShareOneLoadAndItsFailure) {
    Fixture f;
    std::atomic<bool> release{false};
    f.duringLoad = [&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto queue = QueueExecutor::concurrent("test.askers", 8);
    Group group;
    std::atomic<int> answered{0};
    for (int i = 0; i < 8; ++i)
        group.run(*queue, [&] {
            if (f.cache.source(still("same.jpg"), 0).from == "same.jpg") answered++;
        });
    // Gives the other askers time to arrive while the first load is held. One that comes later
    // finds the stored picture, so the load count does not depend on this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    ASSERT_TRUE(group.wait(seconds(10)));
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(answered, 8);

    // A failing load reaches every waiter unchanged and is not cached.
    std::atomic<bool> go{false};
    BasicPreviewCache<FakePicture> failing(
        117'440'512,
        [&](const Frame&, double, double) -> FakePicture {
            while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            throw Problem("This photo could not be opened.");
        },
        [](const Url&) { return std::optional<Date>(Date{1}); });
    std::atomic<int> sameError{0};
    for (int i = 0; i < 4; ++i)
        group.run(*queue, [&] {
            try {
                failing.source(still("bad.jpg"), 0);
            } catch (const Problem& p) {
                if (std::string(p.what()) == "This photo could not be opened.") sameError++;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    go = true;
    ASSERT_TRUE(group.wait(seconds(10)));
    EXPECT_EQ(sameError, 4);
    EXPECT_EQ(failing.count(), 0u);
}

// The order is forced by two flags: inside shows that the load has begun before clear runs, and
// release lets it finish only afterwards. The second request then has to load again, which brings
// the count to 2.
TEST(PreviewCache, ClearDuringALoadDeliversButDoesNotStore) {
    Fixture f;
    std::atomic<bool> inside{false}, release{false};
    f.duringLoad = [&] {
        inside = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto queue = QueueExecutor::serial("test.clear");
    Group group;
    std::string got;
    group.run(*queue, [&] { got = f.cache.source(still("a.jpg"), 0).from; });
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    f.cache.clear();
    release = true;
    ASSERT_TRUE(group.wait(seconds(10)));
    EXPECT_EQ(got, "a.jpg");
    EXPECT_EQ(f.cache.count(), 0u);
    f.duringLoad = [] {};
    f.cache.source(still("a.jpg"), 0);
    EXPECT_EQ(f.loads, 2);
}

TEST(PreviewCache, TemporalClipsKeyOnTheirTrimAndStillsDoNot) {
    // The budget is large enough that a second load can only come from a different key, not from
    // an eviction.
    Fixture f(1'000'000'000'000);
    Frame clip{Url::fromFilePath("/shoot/c.MOV")};
    clip.grade.temporalAmount = 20;
    clip.trim = ClipRange{1, 2};
    f.cache.source(clip, 0.5);
    clip.trim = ClipRange{1, 3};
    f.cache.source(clip, 0.5);
    EXPECT_EQ(f.loads, 2);
    Frame photo = still("p.jpg");
    photo.trim = ClipRange{1, 2};
    f.cache.source(photo, 0);
    photo.trim = ClipRange{1, 3};
    f.cache.source(photo, 0);
    // The two trims of the clip made two loads; the photo adds one for both of its trims.
    EXPECT_EQ(f.loads, 3);
}

}  // namespace
}  // namespace kelmo
