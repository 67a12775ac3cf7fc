// The trim sheet's reading tasks under a hand-driven main thread; the readers run
// their requests on that same thread, so every step happens when the test says.
#include "viewer/TrimTasks.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "support/BoxWriter.h"

#include <gtest/gtest.h>

#include <vector>
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

// Answers every ask with a grey picture at the asked time, or fails while told to.
struct FakeClip {
    std::vector<double> asked;
    int opened = 0;
    bool failing = false;
    std::function<void(int)> onGrab;  // told the number of the grab, from 1
};

class FakeSource final : public TrimFrameSource {
public:
    explicit FakeSource(FakeClip& clip) : clip_(clip) {}
    TrimGrab grab(const MediaTime& time, const MediaTime&, const MediaTime&, const CancellationToken&) override {
        clip_.asked.push_back(time.seconds());
        if (clip_.onGrab) clip_.onGrab(int(clip_.asked.size()));
        if (clip_.failing) throw Problem("The clip could not be read.");
        return {pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 16, 9}), time.seconds()};
    }

private:
    FakeClip& clip_;
};

struct Sheet {
    ManualMainExecutor main;
    std::shared_ptr<Executor> queue{std::shared_ptr<Executor>(), &main};  // the main thread itself
    FakeClip clip;
    double playhead = 0;
    int changes = 0;
    int readersMade = 0;
    std::unique_ptr<TrimTasks> tasks;
    pixel::Bitmap studioPreview{4, 4, pixel::PixelFormat::RGBA8};

    explicit Sheet(bool realClip = false, Url url = Url::fromFilePath("/clips/A001.mov")) {
        TrimTasks::Host host;
        host.playhead = [this] { return playhead; };
        host.changed = [this] { ++changes; };
        host.makeReader = [this, realClip] {
            ++readersMade;
            TrimReader::Opener open;
            if (!realClip)
                open = [this](const Url&, const TrimFrameKind&, const CancellationToken&) {
                    ++clip.opened;
                    return std::make_unique<FakeSource>(clip);
                };
            return std::make_shared<TrimReader>(open, queue);
        };
        GradeSnapshot snapshot;
        snapshot.frame.url = url;
        Source source;
        source.duration = 10;
        source.frameRate = 25;
        tasks = std::make_unique<TrimTasks>(main, snapshot, source, studioPreview, host);
    }
    void move(double p) {
        playhead = p;
        tasks->loadPreview(p, {0, 10}, std::min(p, 9.98));
    }
    const TrimPictures& shown() const { return tasks->pictures(); }
};

TEST(TrimTasks, ThreeMovesWithinTheQuietTimeReadOnceForTheLast) {
    Sheet s;
    s.move(1.0);
    s.main.advance(seconds(0.01));
    s.move(2.0);
    s.main.advance(seconds(0.02));
    s.move(3.0);
    s.main.advance(seconds(0.035));
    EXPECT_TRUE(s.clip.asked.empty());  // still within 36 ms of the last move
    s.main.advance(seconds(0.002));
    s.main.runPending();
    ASSERT_EQ(s.clip.asked.size(), 1u);
    EXPECT_DOUBLE_EQ(s.clip.asked[0], 3.0);
    ASSERT_TRUE(s.shown().preview);
    EXPECT_EQ(s.shown().preview->width(), 16);
    EXPECT_FALSE(s.shown().unavailable);
    EXPECT_EQ(s.changes, 1);

    s.move(3.0);  // the same playhead: no new read
    s.main.advance(seconds(0.1));
    EXPECT_EQ(s.clip.asked.size(), 1u);
    s.move(10.0);  // the end asks for the middle of the last frame
    s.main.advance(seconds(0.04));
    EXPECT_DOUBLE_EQ(s.clip.asked.back(), 9.98);
    EXPECT_EQ(s.readersMade, 1);  // the sheet's one preview reader
    EXPECT_EQ(s.clip.opened, 1);
}

TEST(TrimTasks, AReadThatEndsAfterThePlayheadMovedIsDropped) {
    Sheet s;
    s.move(2.0);
    s.playhead = 2.5;  // moved, but the task has not been restarted yet
    s.main.advance(seconds(0.04));
    ASSERT_EQ(s.clip.asked.size(), 1u);
    ASSERT_TRUE(s.shown().preview);
    EXPECT_EQ(s.shown().preview->width(), 4);  // still the studio's preview
    EXPECT_EQ(s.changes, 0);

    // A cancelled request shows nothing either.
    s.move(4.0);
    s.main.advance(seconds(0.02));
    s.tasks->cancel();
    s.main.advance(seconds(0.1));
    EXPECT_EQ(s.clip.asked.size(), 1u);
    EXPECT_EQ(s.changes, 0);
}

TEST(TrimTasks, AFailureShowsUnavailableOverTheLastPreview) {
    Sheet s;
    s.move(1.0);
    s.main.advance(seconds(0.04));
    ASSERT_EQ(s.shown().preview->width(), 16);
    s.clip.failing = true;
    s.move(2.0);
    s.main.advance(seconds(0.04));
    EXPECT_TRUE(s.shown().unavailable);
    ASSERT_TRUE(s.shown().preview);
    EXPECT_EQ(s.shown().preview->width(), 16);  // the last preview stays
    s.clip.failing = false;
    s.move(3.0);
    s.main.advance(seconds(0.04));
    EXPECT_FALSE(s.shown().unavailable);
}

TEST(TrimTasks, TheFilmstripPassFillsTwelveTilesThroughAFreshReader) {
    Sheet s;
    s.tasks->loadFilmstrip();
    s.main.runPending();
    EXPECT_EQ(s.readersMade, 2);
    EXPECT_EQ(s.clip.opened, 1);
    ASSERT_EQ(s.shown().thumbnails.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(s.clip.asked[i], (i + 0.5) * 10 / 12, 1e-4);
    s.tasks->loadFilmstrip();  // not run again while the sheet stays open
    s.main.runPending();
    EXPECT_EQ(s.clip.asked.size(), 12u);
}

TEST(TrimTasks, ACancelledPassStopsAtTheNextIndex) {
    Sheet s;
    s.clip.onGrab = [&](int count) {
        if (count == 4) s.tasks->cancel();
    };
    s.tasks->loadFilmstrip();
    s.main.runPending();
    EXPECT_EQ(s.clip.asked.size(), 4u);  // the fourth was in progress; no fifth
    EXPECT_EQ(s.shown().thumbnails.size(), 3u);
    EXPECT_FALSE(s.shown().thumbnails.contains(3));
}

TEST(TrimTasks, AClipThatCannotBeOpenedLeavesEmptyTilesAndAnUnavailablePreview) {
    test::ScratchFolder folder;
    const Url playlist = folder.write("list.mov", std::string_view("#EXTM3U\n#EXTINF:10,\nother.mov\n"));
    for (const Url& url : {playlist, folder.urlOf("gone.mov")}) {
        Sheet s(true, url);
        s.tasks->loadFilmstrip();
        s.move(5.0);
        s.main.advance(seconds(0.04));
        s.main.runPending();
        EXPECT_TRUE(s.shown().thumbnails.empty()) << url.path();
        EXPECT_TRUE(s.shown().unavailable);
        ASSERT_TRUE(s.shown().preview);
        EXPECT_EQ(s.shown().preview->width(), 4);  // the studio's picture stays under the note
    }
}

TEST(TrimTasks, GoingAwayDropsWhatIsStillInFlight) {
    Sheet s;
    s.tasks->loadFilmstrip();
    s.move(1.0);
    s.tasks.reset();
    s.main.advance(seconds(0.1));
    EXPECT_TRUE(s.clip.asked.empty());
    EXPECT_EQ(s.changes, 0);
}

TEST(TrimTasks, ClosingWaitsForTheReadOnItsWay) {
    auto gated = std::make_shared<test::GatedExecutor>();  // outlives the sheet and its readers
    Sheet s;
    s.queue = gated;
    s.main.holdPostsFrom(test::threadOf(*gated));
    s.tasks->loadFilmstrip();  // its reader reads on the held thread
    ASSERT_TRUE(s.main.waitForHeldPost()) << "the first tile reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(s.main, [&] { s.tasks.reset(); }));
    s.main.runPending();  // the report finds no sheet and reads no further tile
    EXPECT_EQ(s.clip.asked.size(), 1u);
    EXPECT_EQ(s.changes, 0);
}

}  // namespace
}  // namespace kelmo
