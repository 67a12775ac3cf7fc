/*
 * Checks frame reading by comparing the number drawn into each decoded picture with the one its
 * time implies. Apart from one test on stored sample clips, each test writes a synthetic clip to a
 * scratch folder, opens it as a MediaAsset and puts one or more FrameReaders on its first video
 * track. Frames are then fetched either by time with frameAt, or in order with startReading
 * followed by nextFrame until it returns empty. Further tests cover dropped frames, thread
 * priority, several readers on one asset, cancellation and deadlines.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

using test::ClipCodec;
using test::ClipOptions;
using test::ScratchFolder;

// Reads the number from the converted picture, not from the frame's timestamp, so a right time on
// a wrong picture still fails.
int numberOf(const DecodedFrame& frame) { return test::readFrameNumber(convertFrame(frame)); }

MediaTime at(double seconds) { return MediaTime::fromSeconds(seconds); }

// 60 frames at 25 fps, a keyframe every 12 frames.
class NumberedClip : public ::testing::TestWithParam<ClipCodec> {
protected:
    void SetUp() override {
        ClipOptions o;
        o.codec = GetParam();
        // At 25 fps the keyframes are 0, 12, 24, 36 and 48, and frame 59 is shown from 2.36 s to
        // 2.4 s. The expected numbers in the tests below rest on these settings.
        o.frames = 60;
        o.gop = 12;
        o.bFrames = 2;
        test::writeSyntheticClip(folder.pathOf("numbered.mov"), o);
        asset = MediaAsset::open(folder.urlOf("numbered.mov"));
    }
    // Needs SetUp to have filled the asset. Each call makes a new reader, so no test starts from
    // another reader's position.
    FrameReader reader() { return FrameReader(*asset, *asset->firstVideoTrack()); }

    // Declared before the asset, so it is destroyed after it.
    ScratchFolder folder;
    std::optional<MediaAsset> asset;
};

TEST_P(NumberedClip, ExactReadsGiveTheFrameShownAtTheTime) {
    FrameReader r = reader();
    // Forward, backward, across keyframes, on frame boundaries and just before them.
    const std::pair<double, int> cases[] = {{0.0, 0},      {0.01, 0},  {0.04, 1},        {0.0799, 1},
                                            {13 / 25.0, 13}, {0.479, 11}, {0.48, 12},    {59 / 25.0 + 0.039, 59},
                                            {1.0, 25},      {0.5, 12},  {0.52, 13},      {0.2, 5},
                                            {2.0, 50},      {1.99, 49}, {0.0, 0}};
    // A frame covers its start but not its end: 0.479 s is 11.975 frames in and gives 11, while
    // 0.48 s gives 12. One reader serves the whole list, so each answer must not depend on where
    // the previous read left the decoder.
    for (const auto& [seconds, number] : cases) {
        const DecodedFrame f = r.frameAt(at(seconds));
        EXPECT_EQ(numberOf(f), number) << seconds;
        // One frame lasts 24/600 = 0.04 s, so frame 12 must carry exactly 288/600 = 0.48 s.
        EXPECT_EQ(f.time(), MediaTime(number * 24, 600)) << seconds;
        EXPECT_EQ(f.duration(), MediaTime(24, 600));
    }
}

TEST_P(NumberedClip, ToleranceAllowsANearbyFrameWhoseTimeMatchesItsPicture) {
    FrameReader r = reader();
    // Frame 22 lies in the GOP starting at 12: a wide tolerance takes that keyframe.
    const DecodedFrame wide = r.frameAt(at(22 / 25.0), MediaTime::fromSeconds(0.5), MediaTime::fromSeconds(0.5));
    // The request is for 0.88 s, and 0.5 s of tolerance reaches back to 0.38 s, which takes in the
    // keyframe at 0.48 s.
    EXPECT_EQ(numberOf(wide), 12);
    EXPECT_EQ(wide.time(), MediaTime(12 * 24, 600));
    // The window is now 0.78 s to 0.98 s. Frame 20 starts at 0.80 s and frame 24 at 0.96 s, so any
    // number from 20 to 24 is a valid answer, but keyframe 12 is out of reach.
    const DecodedFrame narrow = r.frameAt(at(22 / 25.0), MediaTime::fromSeconds(0.1), MediaTime::fromSeconds(0.1));
    const int n = numberOf(narrow);
    EXPECT_GE(n, 20);
    EXPECT_LE(n, 24);
    // Whichever frame was chosen, it must report its own time and not the requested one.
    EXPECT_EQ(narrow.time(), MediaTime(n * 24, 600));
    const DecodedFrame any = r.frameAt(at(40 / 25.0), MediaTime::positiveInfinity(), MediaTime::positiveInfinity());
    // An infinite tolerance still gives the requested frame here, not the keyframe 36 before it.
    EXPECT_EQ(numberOf(any), 40);
}

TEST_P(NumberedClip, TimesPastTheEndNeedATolerance) {
    FrameReader r = reader();
    EXPECT_EQ(numberOf(r.frameAt(at(2.399))), 59);  // inside the last frame's duration
    // The clip ends at 2.4 s, so with the default tolerance no frame answers for 2.5 s. The next
    // read shows that a tolerance lets the last frame stand in.
    EXPECT_THROW(r.frameAt(at(2.5)), Problem);
    EXPECT_EQ(numberOf(r.frameAt(at(2.5), MediaTime::positiveInfinity(), MediaTime::positiveInfinity())), 59);
    // The two ends differ: a time before the start needs no tolerance.
    EXPECT_EQ(numberOf(r.frameAt(at(-1.0))), 0);  // before the first frame: the first
    EXPECT_THROW(r.frameAt(MediaTime::invalid()), Problem);
}

TEST_P(NumberedClip, SequentialReadingCoversTheRangeInOrder) {
    FrameReader r = reader();
    // The second argument is the end of the range, not its length. Frame 25 starts at exactly 1.0
    // s and is left out, so the pass gives 12 to 24.
    r.startReading(MediaTimeRange::fromSeconds(0.5, 1.0));  // frame 12 covers 0.5, frame 24 starts at 0.96
    std::vector<int> numbers;
    while (auto f = r.nextFrame()) numbers.push_back(numberOf(*f));
    std::vector<int> expected;
    for (int n = 12; n <= 24; ++n) expected.push_back(n);
    EXPECT_EQ(numbers, expected);

    // Starting again on the same reader replaces the finished range and goes back to frame 0.
    r.startReading();  // the whole track
    int count = 0;
    while (auto f = r.nextFrame()) {
        EXPECT_EQ(f->time(), MediaTime(count * 24, 600));
        ++count;
    }
    EXPECT_EQ(count, 60);
    // Random access still works after a sequential pass.
    EXPECT_EQ(numberOf(r.frameAt(at(0.9))), 22);
}

TEST_P(NumberedClip, ARangeEndsWithTheLastFrameShownBeforeItsEnd) {
    FrameReader r = reader();
    // Ends on keyframes (12, 24, 48), just after them, inside a frame and at the end.
    const std::pair<double, int> ends[] = {{0.48, 11}, {0.96, 23}, {0.5, 12}, {0.52, 12}, {1.93, 48}, {1.92, 47}, {2.4, 59}};
    for (const auto& [end, last] : ends) {
        SCOPED_TRACE(end);
        // Each pass starts at frame 5, since 0.2 / 0.04 = 5. An end of 0.96 s is where frame 24
        // starts, so 23 is the last; an end of 1.93 s lies inside frame 48, which is therefore
        // included.
        r.startReading(MediaTimeRange::fromSeconds(0.2, end));
        std::vector<int> numbers;
        while (auto f = r.nextFrame()) numbers.push_back(numberOf(*f));
        std::vector<int> expected;
        for (int n = 5; n <= last; ++n) expected.push_back(n);
        EXPECT_EQ(numbers, expected);
        // The loop has already met the end once; asking again must stay empty and not run on past
        // the range.
        EXPECT_FALSE(r.nextFrame());
        // The reader serves any time after a range it stopped decoding at.
        const int after = std::min(last + 1, 59);
        // The frame right after the range must not be lost because decoding stopped there. The cap
        // at 59 is for the range that ends with the clip, which has no frame 60.
        EXPECT_EQ(numberOf(r.frameAt(MediaTime(after * 24, 600))), after);
        // Frame 3 lies before the range's start, so this read also has to go backward.
        EXPECT_EQ(numberOf(r.frameAt(MediaTime(3 * 24, 600))), 3);
    }
}

// GoogleTest pairs tests with parameters when it starts up, so the TEST_P below this line runs for
// both codecs too. The lambda's result becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(Codecs, NumberedClip, ::testing::Values(ClipCodec::mpeg4, ClipCodec::h264),
                         [](const auto& info) { return info.param == ClipCodec::mpeg4 ? "mpeg4" : "h264"; });

TEST_P(NumberedClip, DroppingUnreferencedFramesReadsOnlyTheFramesOthersReferTo) {
    FrameReader r = reader();
    r.startReading(MediaTimeRange::fromSeconds(0, 60 / 25.0));
    std::vector<int> numbers;
    for (int k = 0; k < 6; ++k) numbers.push_back(numberOf(*r.nextFrame()));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Switched on in the middle of a pass, after six frames, without a new startReading.
    r.setDroppingUnreferenced(true);
    std::vector<int> dropping;
    while (std::optional<DecodedFrame> f = r.nextFrame()) dropping.push_back(numberOf(*f));
    // Whole frames in order to the end; with B-frames (the H.264 clip) fewer of them,
    // once the frames the decoder's threads held already are through.
    ASSERT_FALSE(dropping.empty());
    // Dropping may leave gaps but must not repeat or reorder frames.
    for (std::size_t k = 1; k < dropping.size(); ++k) EXPECT_GT(dropping[k], dropping[k - 1]);
    // The final frames may themselves be unreferenced, so 58 and 59 are allowed to be missing.
    EXPECT_GE(dropping.back(), 57);
    // 54 frames remain after the first six, so a count below 50 means that at least five were
    // dropped.
    if (GetParam() == ClipCodec::h264) EXPECT_LT(dropping.size(), 50u);
    else EXPECT_EQ(dropping.size(), 54u);  // nothing to drop
}

TEST(FrameReader, VariableFrameRateReadsByTime) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 6;
    // Uneven gaps: a reader that worked out frame numbers from a constant rate would fail. Frame 2
    // is shown from 0.15 s until 0.5 s, so 0.3 s must give 2.
    o.frameTimes = {0.0, 0.1, 0.15, 0.5, 0.55, 0.9};
    test::writeSyntheticClip(folder.pathOf("vfr.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("vfr.mov"));
    FrameReader r(asset, *asset.firstVideoTrack());
    const std::pair<double, int> cases[] = {{0.05, 0}, {0.12, 1}, {0.3, 2}, {0.5, 3}, {0.7, 4}, {0.91, 5}, {0.16, 2}};
    for (const auto& [seconds, number] : cases) {
        const DecodedFrame f = r.frameAt(at(seconds));
        EXPECT_EQ(numberOf(f), number) << seconds;
        EXPECT_NEAR(f.seconds(), o.frameTimes[number], 1e-9);
    }
    // The duration comes from the next frame's start: 0.5 - 0.15 = 0.35 s.
    EXPECT_NEAR(r.frameAt(at(0.3)).duration().seconds(), 0.35, 1e-9);
}

TEST(FrameReader, RealClipsDecodeEveryFrame) {
    struct Case {
        const char* file;
        int frames;
    };
    for (const Case& c : {Case{"exiv2_small_video.mp4", 20}, Case{"file-type_fixture-mjpeg.mov", 15},
                          Case{"nom-exif_meta.mp4", 32}, Case{"nom-exif_udta.auth.mp4", 1}}) {
        SCOPED_TRACE(c.file);
        const MediaAsset asset = MediaAsset::open(Url::fromFilePath(std::string(KELMO_TEST_DATA "/video/") + c.file));
        FrameReader r(asset, *asset.firstVideoTrack());
        r.startReading();
        int count = 0;
        // Lets the first frame pass the strict comparison whatever its time is.
        MediaTime last = MediaTime::negativeInfinity();
        while (auto f = r.nextFrame()) {
            EXPECT_GT(f->time(), last);
            last = f->time();
            EXPECT_EQ(f->width(), asset.firstVideoTrack()->pixelWidth);
            ++count;
        }
        EXPECT_EQ(count, c.frames);
    }
}

TEST(FrameReader, ReadersOfOneAssetWorkSideBySide) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 40;
    test::writeSyntheticClip(folder.pathOf("shared.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("shared.mov"));
    // Sized before the threads start, and each thread writes only to its own element, so no lock
    // is needed.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The asset is shared by all four threads, but each has its own reader, because a
            // reader keeps a position.
            FrameReader reader(asset, *asset.firstVideoTrack());
            if (t % 2 == 0) {
                reader.startReading();
                while (auto f = reader.nextFrame()) seen[t].push_back(numberOf(*f));
            } else {
                // Reads backward, 39, 36 and so on to 0, and stores the difference from the
                // expected number, so each entry should be 0. The extra 0.001 s keeps rounding
                // from landing just before the frame's start.
                for (int n = 39; n >= 0; n -= 3) seen[t].push_back(numberOf(reader.frameAt(at(n / 25.0 + 0.001))) - n);
            }
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; t += 2) {
        ASSERT_EQ(seen[t].size(), 40u);
        for (int n = 0; n < 40; ++n) EXPECT_EQ(seen[t][n], n);
    }
    for (int t = 1; t < 4; t += 2)
        for (int difference : seen[t]) EXPECT_EQ(difference, 0);
}

// How many threads of this process run at `niceness`.
int threadsAtNiceness(int niceness) {
    int count = 0;
    // Linux lists each thread of the process here as a directory of its own.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        // The command name can itself contain spaces or parentheses, so splitting into fields
        // starts after the last closing one.
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After the command in parentheses: state is field 3, niceness field 19.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        // Leaves the last field read in `field`: 17 reads, from field 3 to field 19.
        for (int i = 3; i <= 19 && fields >> field; ++i) {}
        if (!field.empty() && std::stoi(field) == niceness) ++count;
    }
    return count;
}

TEST(FrameReader, DecoderThreadsRunAtTheLoweredPriority) {
    ScratchFolder folder;
    ClipOptions o;
    o.codec = ClipCodec::h264;
    o.frames = 12;
    test::writeSyntheticClip(folder.pathOf("lowered.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("lowered.mov"));
    int maker = 0, lowered = -1, alongside = -1;
    std::vector<int> numbers;
    // From a thread at niceness 0 where the tests may raise it (they often run niced).
    std::thread([&] {
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 0);
        // Read back because setpriority may be refused; the later sums use the value really in
        // force.
        maker = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        // 19 is the highest niceness, so from 13 upward the lowered value would not fit. At 12 the
        // test still runs.
        if (maker + 7 > 19) return;
        // Counted before the reader exists, so that threads already at this niceness are not taken
        // for the decoder's.
        const int before = threadsAtNiceness(maker + 7);
        MediaReadOptions options;
        options.threads = 3;
        options.decoderNiceness = 7;
        FrameReader reader(asset, *asset.firstVideoTrack(), options);
        lowered = threadsAtNiceness(maker + 7) - before;
        alongside = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
        reader.startReading();
        while (auto f = reader.nextFrame()) numbers.push_back(numberOf(*f));
    }).join();
    // Placed here because GTEST_SKIP returns only from the function it is in; inside the lambda
    // the test body would go on.
    if (maker + 7 > 19) GTEST_SKIP() << "no room below niceness " << maker;
    EXPECT_GE(lowered, 2);          // the decoder's frame threads
    EXPECT_EQ(alongside, maker);    // the reading thread keeps its own
    ASSERT_EQ(numbers.size(), 12u);
    for (int n = 0; n < 12; ++n) EXPECT_EQ(numbers[std::size_t(n)], n);
}

TEST(FrameReader, EachReadCanStopOnItsOwnToken) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 60;
    // Frame 0 is the only keyframe, so reaching frame 50 means decoding forward from earlier
    // frames.
    o.gop = 60;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("clip.mov"));
    FrameReader r(asset, *asset.firstVideoTrack());

    CancellationToken first;
    r.setCancellation(first);
    EXPECT_EQ(numberOf(r.frameAt(at(0.4))), 10);
    first.cancel();  // stops the next read, also one that must decode forward
    EXPECT_THROW(r.frameAt(at(2.0)), Cancelled);
    // A cancelled token keeps stopping reads, here one that goes backward.
    EXPECT_THROW(r.frameAt(at(0.2)), Cancelled);

    r.setCancellation(CancellationToken());  // the next request's own token: reading goes on
    // The same reader must recover after two cancelled reads, both forward and then backward.
    EXPECT_EQ(numberOf(r.frameAt(at(2.0))), 50);
    EXPECT_EQ(numberOf(r.frameAt(at(0.2))), 5);

    CancellationToken during;
    r.setCancellation(during);
    std::thread canceller([&] { during.cancel(); });
    // The join ends the other thread first, so the token is already cancelled when frameAt runs.
    canceller.join();
    EXPECT_THROW(r.frameAt(at(1.0)), Cancelled);
}

TEST(FrameReader, CancellationStopsReads) {
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 60;
    test::writeSyntheticClip(folder.pathOf("clip.mov"), o);
    const MediaAsset asset = MediaAsset::open(folder.urlOf("clip.mov"));

    MediaReadOptions options;
    FrameReader r(asset, *asset.firstVideoTrack(), options);
    r.startReading();
    ASSERT_TRUE(r.nextFrame());
    options.cancellation.cancel();  // the reader holds a copy of the token
    // Frames may still come out before the throw, but reaching the end without one fails the test.
    EXPECT_THROW(
        {
            while (r.nextFrame()) {
            }
        },
        Cancelled);
    EXPECT_THROW(r.frameAt(at(0.5)), Cancelled);

    // cancel() from another thread, while a read is in progress.
    FrameReader other(asset, *asset.firstVideoTrack());
    other.startReading();
    std::thread canceller([&] { other.cancel(); });
    canceller.join();
    EXPECT_THROW(
        {
            while (other.nextFrame()) {
            }
        },
        Cancelled);

    // The reader is given a pointer to this clock, so the clock is declared first and outlives it.
    ManualClock clock;
    MediaReadOptions timed;
    timed.clock = &clock;
    timed.deadline = clock.now() + std::chrono::seconds(1);
    FrameReader late(asset, *asset.firstVideoTrack(), timed);
    // The clock has not moved yet, so the one-second limit is still ahead. The advance below puts
    // it one second past the deadline.
    EXPECT_NO_THROW(late.frameAt(at(0.2)));
    clock.advance(std::chrono::seconds(2));
    try {
        late.frameAt(at(1.5));
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL() << "read past its deadline";
    } catch (const Problem& problem) {
        EXPECT_STREQ(problem.what(), "Reading “clip.mov” took too long. Check drive access and retry.");
    }
}

}  // namespace
}  // namespace kelmo
