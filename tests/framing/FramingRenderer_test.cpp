// The crop and masks preview renderer on frame-numbered clips written by the test,
// with a hand-driven clock for its pause and a frame source that notes every read.
#include "framing/FramingRenderer.h"

#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

// A hand-driven clock that counts how often it was read, so a test knows the pause began.
class CountingClock final : public Clock {
public:
    // Counts the look and then returns the manual time. It stands still until advance() is called,
    // so a render in its pause ends only when the test moves the clock or cancels.
    TimePoint now() const override {
        ++looks_;
        return manual_.now();
    }
    void advance(Duration by) { manual_.advance(by); }
    int looks() const { return looks_; }

private:
    ManualClock manual_;
    // Mutable because now() is const, and atomic because the rendering thread raises it while the
    // test thread polls it.
    mutable std::atomic<int> looks_{0};
};

// Passes reads to the clip (or answers them itself) and notes each asked time.
struct Reads {
    // Guards asked, which the rendering thread appends to while the test thread may be looking.
    std::mutex mutex;
    std::vector<double> asked;
    // Returns a copy taken under the lock, so a test can compare it while a render is still
    // running.
    std::vector<double> all() {
        std::lock_guard lock(mutex);
        return asked;
    }
};

// Wraps one of two sources: a fixed answer, which wins when set, or a real clip reader. At least
// one must be present, because frameAt() calls inner_ without a null check; noting() sees to that.
class NotingFrames final : public FramingFrameSource {
public:
    using Answer = std::function<ClipPicture(double)>;
    NotingFrames(std::shared_ptr<Reads> reads, std::unique_ptr<FramingFrameSource> inner, Answer answer)
        : reads_(std::move(reads)), inner_(std::move(inner)), answer_(std::move(answer)) {}
    ClipPicture frameAt(double seconds, const CancellationToken& token) override {
        {
            // The inner scope frees the lock before the frame is fetched, so a slow decode cannot
            // hold up a test calling all(). The time is noted first, so a read that throws is
            // still recorded.
            std::lock_guard lock(reads_->mutex);
            reads_->asked.push_back(seconds);
        }
        return answer_ ? answer_(seconds) : inner_->frameAt(seconds, token);
    }

private:
    std::shared_ptr<Reads> reads_;
    std::unique_ptr<FramingFrameSource> inner_;
    Answer answer_;
};

// Builds the opener handed to the renderer. The lambda holds its own shared pointer to the reads,
// so sources opened through one opener add to a single list that the test can still inspect
// afterwards.
FramingRenderer::Opener noting(std::shared_ptr<Reads> reads, NotingFrames::Answer answer = {}) {
    return [reads, answer](const Url& url, const CancellationToken& token) {
        std::unique_ptr<FramingFrameSource> inner;
        // With an answer the clip is never opened and inner stays null, so the url plays no part
        // in what comes back.
        if (!answer) inner = FramingRenderer::openClip(url, token);
        return std::make_unique<NotingFrames>(reads, std::move(inner), answer);
    };
}

// A grey 64 × 36 frame at the time given.
ClipPicture greyAt(double seconds) {
    return {pixel::Image::constant({0.4, 0.4, 0.4, 1}).cropped({0, 0, 64, 36}), seconds};
}

// The studio's decoded source: a picture showing frame `number`, at `time`.
Source decodedAt(double time, double duration = 10, double rate = 25) {
    // The sizes differ on purpose: this image is 32 × 24, the shot's is 40 × 30 and greyAt() gives
    // 64 × 36, so the width of a result tells which picture was rendered.
    Source source;
    source.image = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 32, 24});
    source.size = {320, 240};
    source.time = time;
    source.duration = duration;
    source.frameRate = rate;
    return source;
}

FramingShot shotOf(const Url& url, std::optional<ClipRange> trim = std::nullopt) {
    FramingShot shot;
    shot.frame.url = url;
    shot.frame.trim = trim;
    shot.image = pixel::Image::constant({0.6, 0.6, 0.6, 1}).cropped({0, 0, 40, 30});
    // An empty library, present so that the shot carries a valid pointer rather than null.
    shot.library = std::make_shared<const Engine::CubeLibrary>();
    return shot;
}

Grade temporal(std::optional<double> amount) {
    Grade grade;
    grade.temporalAmount = amount;
    return grade;
}

// The clip is shared by the whole suite, while clock_ is new for each test because GoogleTest
// builds a fresh fixture object every time.
class FramingRendererClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by a static pointer so the clip is written once, before the first test, and the
        // folder is released in TearDownTestSuite().
        folder_ = new ScratchFolder();
        ClipOptions clip;
        clip.frames = 250;  // 10 s at 25 fps
        clip.gop = 12;
        test::writeSyntheticClip(folder_->pathOf("clip.mov"), clip);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static Url url(const std::string& name) { return folder_->urlOf(name); }
    static ScratchFolder* folder_;

    // Renders on a thread of its own, as the renderer's queue would; the test moves the clock.
    std::future<FramingPreview> renderLater(FramingRenderer& renderer, const FramingShot& shot, const Grade& grade,
                                            const Source& source, double time, const CancellationToken& token) {
        // The launch policy must be async: a deferred task would start only at get(), and
        // awaitPause() would wait for a clock read that never comes. The renderer is captured by
        // reference and must outlive the future; the other arguments are copied, and a copied
        // token still sees a cancel made through the test's own.
        return std::async(std::launch::async,
                          [&renderer, shot, grade, source, time, token] {
                              return renderer.render(shot, grade, source, time, token);
                          });
    }
    // Waits until the pause has read the clock (it then waits for the clock to move).
    void awaitPause(int looksBefore) {
        // Gives up after 5000 sleeps of 1 ms, about five seconds at the least, so a renderer that
        // never pauses fails the check below instead of looping forever.
        for (int i = 0; i < 5000 && clock_.looks() <= looksBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(clock_.looks(), looksBefore);
    }
    // Renders at `time` through the pause, moving the clock the whole 38 ms.
    FramingPreview renderThroughPause(FramingRenderer& renderer, const FramingShot& shot, const Grade& grade,
                                      const Source& source, double time) {
        // Taken before the thread starts. Taken later, it might already include the pause's first
        // look, and awaitPause() would wait for another.
        const int looks = clock_.looks();
        auto pending = renderLater(renderer, shot, grade, source, time, CancellationToken());
        awaitPause(looks);
        clock_.advance(FramingRenderer::kPause);
        // get() also rethrows whatever render() threw on its thread.
        return pending.get();
    }

    // Renderers made within one test share this clock, so tests compare looks() with an earlier
    // count and not with zero.
    CountingClock clock_;
};

ScratchFolder* FramingRendererClips::folder_ = nullptr;

TEST_F(FramingRendererClips, APhotoAndTheDecodedFrameNeitherPauseNorRead) {
    struct Case {
        std::string path;
        double decoded;
        double asked;
    };
    // The last two clip cases lie 0.000009 s either side of the decoded 2.0, just inside the
    // tolerance. The photo cases cover both spellings of the extension.
    const Case cases[] = {
        {"/photos/IMG_1.jpg", 0, 5},          // a photo at any time
        {"/photos/IMG_2.JPG", 0, 0},
        {"", 2.0, 2.0},                        // the clip at its decoded frame
        {"", 2.0, 2.000009},                   // within 1e-5 s
        {"", 2.0, 1.999991},
    };
    for (const Case& c : cases) {
        auto reads = std::make_shared<Reads>();
        FramingRenderer renderer(clock_, noting(reads));
        const Url file = c.path.empty() ? url("clip.mov") : Url::fromFilePath(c.path);
        const int looks = clock_.looks();
        // On this thread and with the clock standing still: a pause would never end.
        const FramingPreview shown =
            renderer.render(shotOf(file), Grade{}, decodedAt(c.decoded), c.asked, CancellationToken());
        // The time reported is the decoded one, not the asked one: the first photo is asked at 5
        // and reports 0.
        EXPECT_EQ(shown.actual, c.decoded) << c.path << " " << c.asked;
        // 40 × 30 is the size of the shot's image, so neither the 32 × 24 source image nor a clip
        // frame was rendered.
        EXPECT_EQ(shown.picture.width(), 40);
        EXPECT_EQ(shown.picture.height(), 30);
        EXPECT_EQ(shown.picture.format(), pixel::PixelFormat::RGBA8);
        EXPECT_TRUE(reads->all().empty());
        EXPECT_EQ(clock_.looks(), looks);
        EXPECT_FALSE(renderer.cached());
    }
}

// Splits the 38 ms pause into 37 and 1, to show that the read waits for the full length and then
// happens once, at the asked time.
TEST_F(FramingRendererClips, AnotherTimePausesThenReadsThatExactFrame) {
    auto reads = std::make_shared<Reads>();
    FramingRenderer renderer(clock_, noting(reads));
    const int looks = clock_.looks();
    auto pending = renderLater(renderer, shotOf(url("clip.mov")), Grade{}, decodedAt(0), 2.0, CancellationToken());
    awaitPause(looks);
    clock_.advance(seconds(0.037));
    // This waits 30 ms of real time while the manual clock stands 1 ms short of the end, so the
    // render must still be pending.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(30)), std::future_status::timeout);
    EXPECT_TRUE(reads->all().empty());
    clock_.advance(seconds(0.001));
    const FramingPreview shown = pending.get();
    EXPECT_EQ(reads->all(), std::vector<double>{2.0});
    // 2.0 s at 25 fps is frame 50.
    EXPECT_EQ(test::readFrameNumber(shown.picture), 50);
    EXPECT_NEAR(shown.actual, 2.0, 1e-9);
    EXPECT_EQ(shown.picture.width(), 320);

    // The neighbouring frame at 2.03 s is another read, and shows frame 50 still.
    const FramingPreview near = renderThroughPause(renderer, shotOf(url("clip.mov")), Grade{}, decodedAt(0), 2.03);
    // 2.03 × 25 = 50.75. The frame on screen at that time is wanted, so the number is cut to 50
    // and not rounded to 51.
    EXPECT_EQ(test::readFrameNumber(near.picture), 50);
    EXPECT_EQ(reads->all().size(), 2u);
}

// The source answers 2.002 when asked for 2.0. The cache has to be keyed by the asked time, or a
// repeat of the same request would miss and pause again.
TEST_F(FramingRendererClips, TheActualTimeIsReportedAndTheAskedOneCached) {
    auto reads = std::make_shared<Reads>();
    FramingRenderer renderer(clock_, noting(reads, [](double) { return greyAt(2.002); }));
    const FramingShot shot = shotOf(url("clip.mov"));
    const FramingPreview first = renderThroughPause(renderer, shot, Grade{}, decodedAt(0), 2.0);
    EXPECT_EQ(first.actual, 2.002);
    ASSERT_TRUE(renderer.cached());
    EXPECT_EQ(renderer.cached()->time, 2.0);
    EXPECT_EQ(renderer.cached()->actual, 2.002);
    EXPECT_TRUE(renderer.cached()->neighbors.empty());

    // The same time with another grade: the cached frame, on this thread, no pause.
    Grade brighter;
    brighter.exposure = 1;
    const int looks = clock_.looks();
    // Called on the test thread with the clock still, so a cache miss would hang here in the
    // pause.
    const FramingPreview again = renderer.render(shot, brighter, decodedAt(0), 2.0, CancellationToken());
    EXPECT_EQ(again.actual, 2.002);
    EXPECT_EQ(clock_.looks(), looks);
    EXPECT_EQ(reads->all().size(), 1u);
    // Byte 40 of an RGBA8 row is the red of pixel 10. It rises with the exposure although nothing
    // was read again, so the cache holds the frame before grading.
    EXPECT_GT(again.picture.row<std::uint8_t>(10)[40], first.picture.row<std::uint8_t>(10)[40]);

    // Any other time reads again.
    renderThroughPause(renderer, shot, Grade{}, decodedAt(0), 2.0000001);
    // A difference of 0.0000001 s is enough to miss the cache, unlike the 1e-5 s tolerance allowed
    // around the decoded frame. The new read replaces the old entry.
    EXPECT_EQ(reads->all().size(), 2u);
    EXPECT_EQ(renderer.cached()->time, 2.0000001);
}

// Neighbours are asked 0.0352 s before and 0.0448 s after, which is 0.88 and 1.12 frames at 25
// fps. From 4.0 that gives 99.12 and 101.12 in frames, a little inside frames 99 and 101 and clear
// of their edges.
TEST_F(FramingRendererClips, NeighboursAreAskedAFrameAwayAndKeptInRange) {
    struct Case {
        std::optional<ClipRange> trim;
        double time;
        std::vector<double> asked;  // the frame, then its neighbours
        std::vector<int> kept;      // frame numbers of the neighbours kept
    };
    // A neighbour outside the clip or its trim is not even asked for: 2.0 − 0.0352 falls before a
    // trim starting at 2, and 5.96 + 0.0448 = 6.0048 falls after one ending at 6.
    const Case cases[] = {
        {std::nullopt, 4.0, {4.0, 3.9648, 4.0448}, {99, 101}},
        {std::nullopt, 0.0, {0.0, 0.0448}, {1}},
        {ClipRange{2, 6}, 2.0, {2.0, 2.0448}, {51}},
        {ClipRange{2, 6}, 5.96, {5.96, 5.9248}, {148}},
        {ClipRange{2, 6}, 4.0, {4.0, 3.9648, 4.0448}, {99, 101}},
    };
    for (const Case& c : cases) {
        auto reads = std::make_shared<Reads>();
        FramingRenderer renderer(clock_, noting(reads));
        // The decoded frame is put at 7 s, which no case asks for; a match would skip the pause
        // and the reads.
        renderThroughPause(renderer, shotOf(url("clip.mov"), c.trim), temporal(0.5), decodedAt(7), c.time);
        const std::vector<double> asked = reads->all();
        ASSERT_EQ(asked.size(), c.asked.size()) << c.time;
        for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_NEAR(asked[i], c.asked[i], 1e-9) << c.time;
        // Kept in a local because neighbours below refers into it.
        const std::optional<FramingRenderer::Cached> cached = renderer.cached();
        ASSERT_TRUE(cached);
        const std::vector<pixel::Image>& neighbours = cached->neighbors;
        ASSERT_EQ(neighbours.size(), c.kept.size()) << c.time;
        for (std::size_t i = 0; i < neighbours.size(); ++i) {
            const pixel::Rect extent = neighbours[i].extent();
            // The cache keeps neighbours as images, so they are rendered to pixels before the
            // frame number can be read from them.
            pixel::Bitmap bitmap = pixel::RenderContext::shared().render(neighbours[i], extent,
                                                                         pixel::PixelFormat::RGBA8,
                                                                         pixel::ColorSpace::sRGB());
            EXPECT_EQ(test::readFrameNumber(bitmap), c.kept[i]) << c.time;
        }
    }
}

TEST_F(FramingRendererClips, NeighboursTooFarOrTheSameFrameAreLeftOut) {
    struct Case {
        double answerOffset;  // the answer's time minus the frame's
        bool kept;
    };
    // At 25 fps a neighbour is kept within 1.65 frames (0.066 s) and when it is another frame.
    const Case cases[] = {{0.04, true}, {0.066, true}, {0.0661, false}, {0.000005, false}, {-0.2, false}};
    for (const Case& c : cases) {
        auto reads = std::make_shared<Reads>();
        int count = 0;
        // The first call answers for the frame itself at 4.0, later ones for the neighbours. Both
        // neighbours get the same offset, so they are kept or dropped together. The lambda refers
        // to count, which is declared before the renderer and so outlives it.
        FramingRenderer renderer(clock_, noting(reads, [&count, &c](double seconds) {
                                     return greyAt(count++ == 0 ? 4.0 : 4.0 + c.answerOffset);
                                 }));
        renderThroughPause(renderer, shotOf(url("clip.mov")), temporal(1), decodedAt(0), 4.0);
        // Three reads in every case: a neighbour is judged by the time its answer carries, so it
        // has to be read before it can be dropped.
        EXPECT_EQ(reads->all().size(), 3u);
        EXPECT_EQ(renderer.cached()->neighbors.size(), c.kept ? 2u : 0u) << c.answerOffset;
    }
    // Without temporal noise reduction no neighbour is read.
    for (const std::optional<double> amount : {std::optional<double>(), std::optional<double>(0.0)}) {
        auto reads = std::make_shared<Reads>();
        FramingRenderer renderer(clock_, noting(reads));
        renderThroughPause(renderer, shotOf(url("clip.mov")), temporal(amount), decodedAt(0), 4.0);
        EXPECT_EQ(reads->all().size(), 1u);
        EXPECT_TRUE(renderer.cached()->neighbors.empty());
    }
}

TEST_F(FramingRendererClips, ACancelDuringThePauseReadsNothing) {
    auto reads = std::make_shared<Reads>();
    FramingRenderer renderer(clock_, noting(reads));
    const FramingShot shot = shotOf(url("clip.mov"));
    // Fills the cache at 1.0, so the checks below can tell that the cancelled render at 3.0
    // neither read nor replaced it.
    renderThroughPause(renderer, shot, Grade{}, decodedAt(0), 1.0);
    CancellationToken token;
    const int looks = clock_.looks();
    auto pending = renderLater(renderer, shot, Grade{}, decodedAt(0), 3.0, token);
    awaitPause(looks);
    token.cancel();  // wakes the pause at once, the clock standing still
    EXPECT_THROW(pending.get(), Cancelled);
    EXPECT_EQ(reads->all().size(), 1u);
    EXPECT_EQ(renderer.cached()->time, 1.0);

    CancellationToken before;
    before.cancel();
    // Time 0 is the decoded frame, which needs no pause and no read, yet a token cancelled
    // beforehand still makes render() throw.
    EXPECT_THROW(renderer.render(shot, Grade{}, decodedAt(0), 0, before), Cancelled);
}

TEST_F(FramingRendererClips, AClipCutShortFailsWithoutCaching) {
    ClipOptions longer;
    longer.frames = 250;
    // Puts the index at the front of the file, so it survives the cut to a tenth while the frame
    // data for 5.0 s, halfway through the clip, is lost.
    longer.faststart = true;
    const std::string path = folder_->pathOf("short.mov");
    test::writeSyntheticClip(path, longer);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 10);

    // No opener is passed, so the renderer uses its own way of opening clips.
    FramingRenderer renderer(clock_);
    const FramingShot shot = shotOf(url("short.mov"));
    const int looks = clock_.looks();
    auto pending = renderLater(renderer, shot, Grade{}, decodedAt(0), 5.0, CancellationToken());
    awaitPause(looks);
    clock_.advance(FramingRenderer::kPause);
    EXPECT_THROW(pending.get(), Problem);
    // A failed read must leave no entry, or the next request for this time would be answered from
    // the cache.
    EXPECT_FALSE(renderer.cached());
}

}  // namespace
}  // namespace kelmo
