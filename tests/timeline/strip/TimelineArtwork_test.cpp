// The artwork cache: its keys, the 65 ms wait, the three slots served in order, and
// what is and is not kept.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <thread>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/GatedExecutor.h"
#include "projects/Session.h"
#include "timeline/strip/TimelineArtwork.h"
#include "support/HeldExecutor.h"

namespace kelmo {
namespace {

using HeldWork = test::HeldExecutor;

TimelineCut cutOf(double start, double end, const std::string& name = "a.mov") {
    TimelineCut cut;
    cut.source = Url::fromFilePath("/clips/" + name);
    cut.start = start;
    cut.end = end;
    return cut;
}

TimelineArtworkEntry peaksEntry(float value = 0) {
    TimelineArtworkEntry entry;
    // 640 floats of four bytes make the 2560 bytes that the cost checks expect. Having peaks is
    // what makes the entry count as filled, even when they are all 0.
    entry.peaks.assign(640, value);
    return entry;
}

// A load waits 65 ms on main, takes one of three slots, runs its producer on work and reports back
// through main. Both executors are therefore declared before the artwork that is built on them.
// Work holds its tasks until a test runs them, which makes each stage visible.
struct ArtworkTest : ::testing::Test {
    ManualMainExecutor main;
    HeldWork work;
    TimelineArtwork artwork{main, work};
    std::vector<std::string> log;
    int produced = 0;

    // Letting go of the returned handle does not cancel the load: several tests drop it and still
    // see their result. Only an explicit cancel() stops one.
    TimelineArtwork::Load load(const TimelineCut& cut, const std::string& name, TimelineArtworkEntry result = peaksEntry()) {
        return artwork.load(
            cut, 0,
            [this, name, result](const CancellationToken&) {
                // This counts producer runs while the log counts deliveries, so an answer from the
                // cache adds to the log alone.
                ++produced;
                return result;
            },
            [this, name](ArtworkEntryPtr entry) { log.push_back(name + (entry ? " done" : " empty")); });
    }
    void wait() { main.advance(seconds(0.065)); }
    // Runs the producers in order, then what they post back.
    void finishOne() {
        work.runOne();
        main.runPending();
    }
};

TEST(TimelineArtworkKey, SameRangeSharesOneUlpApartDoesNot) {
    const TimelineCut a = cutOf(1.5, 4);
    TimelineCut b = cutOf(1.5, 4);  // another cut, same file and range
    EXPECT_EQ(TimelineArtwork::key(a, 3), TimelineArtwork::key(b, 3));
    EXPECT_NE(TimelineArtwork::key(a, 3), TimelineArtwork::key(a, 4));
    EXPECT_NE(TimelineArtwork::key(a, 3), TimelineArtwork::key(a, 0));
    // The next double after 4.0 prints like 4 at ordinary precision. The keys differ because they
    // are built from the bits of the times.
    b.end = std::nextafter(4.0, 5.0);
    EXPECT_NE(TimelineArtwork::key(a, 3), TimelineArtwork::key(b, 3));
    EXPECT_NE(TimelineArtwork::key(a, 3), TimelineArtwork::key(cutOf(1.5, 4, "b.mov"), 3));
    // The two numbers are the bit patterns of 1.5 and 4.0, written in decimal between the index
    // and the file's URL.
    EXPECT_EQ(TimelineArtwork::key(a, 2), "2:" + std::to_string(0x3FF8000000000000ull) + ":" +
                                              std::to_string(0x4010000000000000ull) + ":file:///clips/a.mov");
}

TEST(TimelineArtworkEntryCost, PeaksAndPictures) {
    EXPECT_EQ(peaksEntry().cost(), 2560u);
    TimelineArtworkEntry entry;
    entry.images.emplace(0, pixel::Bitmap(200, 113, pixel::PixelFormat::RGBA8));
    // 200 pixels of four bytes make rows of 800 bytes, and 113 rows make 90,400.
    EXPECT_EQ(entry.cost(), 200u * 4 * 113);
    EXPECT_EQ(TimelineArtworkEntry{}.cost(), 0u);
}

TEST_F(ArtworkTest, AViewGoneWithin65MsNeverTakesASlot) {
    TimelineArtwork::Load gone = load(cutOf(0, 1), "gone");
    main.advance(seconds(0.064));
    gone.cancel();
    // This goes well past the moment the wait would have ended, so a cancelled load that still
    // started would show.
    wait();
    EXPECT_EQ(artwork.running(), 0);
    EXPECT_TRUE(work.tasks.empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(ArtworkTest, AFourthLoadWaitsAndACancelledWaiterPassesItsSlotOn) {
    load(cutOf(0, 1), "a");
    load(cutOf(1, 2), "b");
    load(cutOf(2, 3), "c");
    TimelineArtwork::Load d = load(cutOf(3, 4), "d");
    load(cutOf(4, 5), "e");
    main.advance(seconds(0.064));
    EXPECT_TRUE(work.tasks.empty());  // nothing before the wait is over
    wait();
    EXPECT_EQ(artwork.running(), 3);
    EXPECT_EQ(artwork.waiting(), 2u);
    EXPECT_EQ(work.tasks.size(), 3u);
    d.cancel();  // waiting: it keeps its place and passes the slot on when its turn comes
    // Finishing a frees one slot. The cancelled d is next in line and gives it up, so e starts
    // within the same step.
    finishOne();
    EXPECT_EQ(log, (std::vector<std::string>{"a done"}));
    EXPECT_EQ(artwork.running(), 3);  // d took a's slot and handed it to e at once
    EXPECT_EQ(artwork.waiting(), 0u);
    ASSERT_EQ(work.tasks.size(), 3u);
    finishOne();
    finishOne();
    finishOne();
    EXPECT_EQ(log, (std::vector<std::string>{"a done", "b done", "c done", "e done"}));
    EXPECT_EQ(artwork.running(), 0);
    // Five loads but four runs: d's producer was never called.
    EXPECT_EQ(produced, 4);
}

TEST_F(ArtworkTest, CachedEntriesComeBackAtOnceAndEmptyOnesAreNotKept) {
    load(cutOf(0, 1), "first");
    wait();
    finishOne();
    ASSERT_EQ(artwork.size(), 1u);
    EXPECT_EQ(artwork.totalCost(), 2560u);
    load(cutOf(0, 1, "a.mov"), "again");
    // Main has not moved since the load, so the callback ran inside load() itself.
    EXPECT_EQ(log.back(), "again done");  // no wait, no producer
    EXPECT_EQ(produced, 1);

    // An entry without peaks or pictures reaches the callback as null and is not stored, but its
    // slot is given back.
    load(cutOf(5, 6), "missing", TimelineArtworkEntry{});
    wait();
    finishOne();
    EXPECT_EQ(log.back(), "missing empty");
    EXPECT_EQ(artwork.size(), 1u);
    EXPECT_EQ(artwork.running(), 0);
    // The next appearance produces again.
    load(cutOf(5, 6), "back");
    wait();
    finishOne();
    EXPECT_EQ(log.back(), "back done");
    EXPECT_EQ(artwork.size(), 2u);
}

TEST_F(ArtworkTest, ALoadCancelledWhileProducingKeepsNothing) {
    TimelineArtwork::Load a = load(cutOf(0, 1), "a");
    wait();
    // The task already sits in work, so cancelling comes too late to keep it from taking a slot.
    // Its result is neither stored nor reported.
    a.cancel();
    finishOne();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(artwork.size(), 0u);
    EXPECT_EQ(artwork.running(), 0);
}

TEST_F(ArtworkTest, AnEntryMadeMeanwhileIsTakenFromTheCache) {
    load(cutOf(0, 1), "a");
    load(cutOf(1, 2), "b");
    load(cutOf(2, 3), "c");
    // It has the same key as the first load, but nothing is cached yet, so it queues like any
    // other. The cache is looked at again once it gets its slot, which is why one producer run
    // serves both.
    load(cutOf(0, 1), "a again");  // waits for a slot
    wait();
    finishOne();  // a is kept; its slot goes to "a again", which finds it cached
    EXPECT_EQ(log, (std::vector<std::string>{"a done", "a again done"}));
    // The slot is free again after the cached answer; b and c hold the other two.
    EXPECT_EQ(artwork.running(), 2);
    EXPECT_EQ(produced, 1);
}

TEST_F(ArtworkTest, TheCacheHoldsAtMost320Entries) {
    for (int i = 0; i < 330; ++i) {
        load(cutOf(i, i + 1), "x");
        wait();
        finishOne();
    }
    EXPECT_EQ(artwork.size(), 320u);
    // 330 entries are ten too many, so the earliest has been dropped and the newest is still
    // there.
    EXPECT_FALSE(artwork.cached(TimelineArtwork::key(cutOf(0, 1), 0)));
    EXPECT_TRUE(artwork.cached(TimelineArtwork::key(cutOf(329, 330), 0)));
}

TEST(TimelineArtworkGoing, CancelsTheProducerUnderWayAndWaitsForIt) {
    ManualMainExecutor main;
    test::GatedExecutor work;
    auto artwork = std::make_unique<TimelineArtwork>(main, work);
    // The producer sets these on another thread while this one reads them, so they have to be
    // atomic.
    std::atomic<bool> producing{false}, ended{false};
    int done = 0;
    const TimelineArtwork::Load load = artwork->load(
        cutOf(0, 4), 0,
        [&](const CancellationToken& token) {
            producing = true;
            while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
            return peaksEntry();
        },
        [&](ArtworkEntryPtr) { ++done; });
    main.advance(seconds(TimelineArtwork::kWait));
    while (!producing) std::this_thread::yield();
    // The producer is known to be running by now and loops until its token is cancelled. The
    // destructor has to cancel before it waits, or this line would never return.
    artwork.reset();
    EXPECT_TRUE(ended) << "the cache cancelled the producer and waited for it to stop";
    // Runs whatever was posted before the cache went; none of it may reach the callback any more.
    main.runPending();
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace kelmo
