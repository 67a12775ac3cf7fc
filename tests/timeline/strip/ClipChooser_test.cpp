/*
 * Checks the clip picker's plain helpers (wording, heights, row details, name filter) and the
 * delayed search built on that filter. The search tests type into a ClipChooserSearch and move a
 * hand-driven main executor forward, so the quiet period passes without real waiting, while the
 * filter itself runs on a real thread pool. Its results come back on the main executor as an
 * optional list of clip indices. No value stands for an unfiltered list, and an empty list for a
 * search without a match.
 */
#include "timeline/strip/ClipChooser.h"

#include <gtest/gtest.h>

#include <future>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/ThreadPool.h"
#include "timeline/model/TimelineDraftFixtures.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

Frame clipAt(const std::string& path) { return Frame{Url::fromFilePath(path)}; }

// Three named clips come first, so take_N sits at index N + 3 and take_9 at 12. The filter tests
// rely on this order.
std::vector<Frame> thirteenClips() {
    std::vector<Frame> clips = {clipAt("/shoot/clip_01.mov"), clipAt("/shoot/MyClip.mov"),
                                clipAt("/CLIPS/beach.mov")};  // the word only in the folder
    for (int i = 0; i < 10; ++i) clips.push_back(clipAt("/shoot/take_" + std::to_string(i) + ".mp4"));
    return clips;
}

TEST(ClipChooser, WordingAndHeights) {
    EXPECT_EQ(ClipChooser::title(true), "Add video layer");
    EXPECT_EQ(ClipChooser::title(false), "Project clips");
    EXPECT_FALSE(ClipChooser::showsSearch(12));
    EXPECT_TRUE(ClipChooser::showsSearch(13));
    // A row is 58 high and the list stops growing at 320: 5 × 58 = 290 still fits, 6 × 58 = 348 is
    // cut to 320.
    const std::pair<std::size_t, double> heights[] = {{0, 0}, {3, 174}, {5, 290}, {6, 320}, {20000, 320}};
    for (auto [count, height] : heights) EXPECT_EQ(ClipChooser::listHeight(count), height) << count;
}

TEST(ClipChooser, RowDetailIsTheLengthOrTheFolder) {
    TimelineMediaTable media;
    Frame trimmed = clipAt("/shoot/long.mov");
    // The trim wins over the probed length of 120: 84.456 − 1 = 83.456 s, shown rounded as
    // 01:23.46.
    trimmed.trim = ClipRange{1, 84.456};
    media[trimmed.url] = test::clipMedia("x.mov", 120, 25);
    Frame whole = clipAt("/shoot/whole.mov");
    media[whole.url] = test::clipMedia("y.mov", 75.5, 25);
    // This clip gets no entry in the media table, so its row has no length to show and falls back
    // to the name of its folder.
    const Frame unprobed = clipAt("/Volumes/Card A/new.mov");
    EXPECT_EQ(ClipChooser::rowName(trimmed), "long.mov");
    EXPECT_EQ(ClipChooser::rowDetail(trimmed, media), "01:23.46");
    EXPECT_EQ(ClipChooser::rowDetail(whole, media), "01:15.50");
    EXPECT_TRUE(ClipChooser::rowShowsLength(whole, media));
    EXPECT_EQ(ClipChooser::rowDetail(unprobed, media), "Card A");
    EXPECT_FALSE(ClipChooser::rowShowsLength(unprobed, media));
}

TEST(ClipChooser, FilterIsTrimmedAndIgnoresCase) {
    const auto names = ClipChooser::names(thirteenClips());
    EXPECT_EQ(ClipChooser::query("  CLIP \n"), "CLIP");
    // Index 2 is missing because the filter sees file names, and beach.mov has the word in its
    // folder alone.
    EXPECT_EQ(ClipChooser::filter(names, ClipChooser::query(" CLIP ")), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(ClipChooser::filter(names, "TAKE_9"), (std::vector<std::size_t>{12}));
    EXPECT_TRUE(ClipChooser::filter(names, "nothing like it").empty());
    // Case is ignored for accented letters too, but the accents still count, so "ete" is no match
    // for "été".
    EXPECT_EQ(ClipChooser::filter({"ÉTÉ.mov", "ete.mov"}, "été"), (std::vector<std::size_t>{0}));
    // A cancelled run keeps nothing.
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(ClipChooser::filter(names, "clip", cancelled).empty());
}

// The search must stay the last member: it is built from main and pool, its callback writes to
// delivered, and members are destroyed in reverse order.
struct SearchFixture : ::testing::Test {
    ManualMainExecutor main;
    ThreadPool pool{2};
    std::vector<ClipChooserSearch::Results> delivered;
    ClipChooserSearch search{main, pool, ClipChooser::names(thirteenClips()),
                             [this](const ClipChooserSearch::Results& r) { delivered.push_back(r); }};
};

TEST_F(SearchFixture, WaitsForQuietTypingAndOnlyTheLatestWrites) {
    search.type("c");
    search.type("cl");
    search.type(" clip ");
    main.advance(std::chrono::milliseconds(89));
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(search.runs(), 0u);
    main.advance(std::chrono::milliseconds(1));
    // The filter runs on a pool thread, so its report arrives at no fixed moment and main has to
    // be run until it does.
    ASSERT_TRUE(main.runUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(search.runs(), 1u);  // the two earlier texts never ran
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], (std::vector<std::size_t>{0, 1}));
}

TEST_F(SearchFixture, ClearingShowsEverythingAtOnce) {
    // Both workers wait until the field is cleared, so the run is surely still in flight
    // when it is overtaken (a free worker could otherwise finish it inside `advance`).
    std::promise<void> release;
    // A shared future can be copied, which lets both blocking tasks wait on the one promise.
    std::shared_future<void> cleared = release.get_future().share();
    for (int i = 0; i < 2; ++i) pool.submit([cleared] { cleared.wait(); });
    search.type("take");
    main.advance(std::chrono::milliseconds(90));
    EXPECT_EQ(search.runs(), 1u);
    // A run in flight is overtaken by clearing the field: only "all clips" arrives.
    search.type("   ");
    release.set_value();
    // Main has not been run since the field was cleared, so this result was delivered inside
    // type() itself.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], std::nullopt);
    // The condition is never true, so main keeps running for the whole 200 ms and a late report
    // from the released run would show up.
    main.runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(SearchFixture, NoMatchIsAnEmptyList) {
    search.type("zzz");
    main.advance(std::chrono::milliseconds(90));
    ASSERT_TRUE(main.runUntil([&] { return !delivered.empty(); }));
    // The optional must hold a list here; without a value it would mean that the field is empty.
    ASSERT_TRUE(delivered[0]);
    EXPECT_TRUE(delivered[0]->empty());
}

TEST(ClipChooserSearch, GoingWaitsForTheFilterOnItsWay) {
    ManualMainExecutor main;
    // With a single worker, the thread that reports its id below is also the one that runs the
    // filter, so exactly its posts are held.
    ThreadPool pool(1);
    std::promise<std::thread::id> worker;
    pool.submit([&worker] { worker.set_value(std::this_thread::get_id()); });
    main.holdPostsFrom(worker.get_future().get());
    int delivered = 0;
    auto search = std::make_unique<ClipChooserSearch>(main, pool, ClipChooser::names(thirteenClips()),
                                                      [&](const ClipChooserSearch::Results&) { ++delivered; });
    search->type("clip");
    main.advance(ClipChooser::kQuietTyping);
    ASSERT_TRUE(main.waitForHeldPost()) << "the filter reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { search.reset(); }));
    main.runPending();  // the report finds no search
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace kelmo
