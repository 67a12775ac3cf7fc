// The trim frame reader on frame-numbered clips written by the test, and on a frame
// source that reports what was asked of it.
#include "viewer/TrimReader.h"

#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "viewer/TrimEdits.h"
#include "viewer/TrimTasks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace kelmo {
namespace {

using test::ClipOptions;
using test::ScratchFolder;

// One ask of the frame source: the time and the tolerance either side.
struct Ask {
    MediaTime time;
    MediaTime before;
    MediaTime after;
};

// Passes asks to the clip (or answers them itself) and notes each.
struct Asks {
    std::mutex mutex;
    std::vector<Ask> list;
    std::vector<TrimFrameKind> opened;
    std::vector<Ask> all() {
        std::lock_guard lock(mutex);
        return list;
    }
};

class NotingSource final : public TrimFrameSource {
public:
    using Answer = std::function<TrimGrab(const MediaTime&)>;
    NotingSource(std::shared_ptr<Asks> asks, std::unique_ptr<TrimFrameSource> inner, Answer answer)
        : asks_(std::move(asks)), inner_(std::move(inner)), answer_(std::move(answer)) {}
    TrimGrab grab(const MediaTime& time, const MediaTime& before, const MediaTime& after,
                  const CancellationToken& token) override {
        {
            std::lock_guard lock(asks_->mutex);
            asks_->list.push_back({time, before, after});
        }
        if (answer_) return answer_(time);
        return inner_->grab(time, before, after, token);
    }

private:
    std::shared_ptr<Asks> asks_;
    std::unique_ptr<TrimFrameSource> inner_;
    Answer answer_;
};

// A reader over the clip file whose asks are noted.
TrimReader::Opener noting(std::shared_ptr<Asks> asks, NotingSource::Answer answer = {}) {
    return [asks, answer](const Url& url, const TrimFrameKind& kind, const CancellationToken& token) {
        {
            std::lock_guard lock(asks->mutex);
            asks->opened.push_back(kind);
        }
        std::unique_ptr<TrimFrameSource> inner;
        if (!answer) inner = TrimReader::openClip(url, kind, token);
        return std::make_unique<NotingSource>(asks, std::move(inner), answer);
    };
}

// A picture that answers an ask of the fake source: grey, 64 × 36.
TrimGrab greyAt(double seconds) {
    return {pixel::Image::constant({0.4, 0.4, 0.4, 1}).cropped({0, 0, 64, 36}), seconds};
}

Source clipSource(double duration, double rate) {
    Source source;
    source.duration = duration;
    source.frameRate = rate;
    return source;
}

GradeSnapshot snapshotOf(const Url& url, std::optional<double> temporal = std::nullopt) {
    GradeSnapshot snapshot;
    snapshot.frame.url = url;
    snapshot.frame.grade.temporalAmount = temporal;
    return snapshot;
}

struct Clip {
    std::string name;
    ClipOptions options;
    double duration;
    double rate;
};

class TrimReaderClips : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScratchFolder();
        ClipOptions gop12;
        gop12.frames = 250;
        gop12.gop = 12;
        ClipOptions gop250 = gop12;
        gop250.gop = 250;
        ClipOptions ntsc = gop12;
        ntsc.frames = 300;
        ntsc.rateNum = 30000;
        ntsc.rateDen = 1001;
        ntsc.timescale = 30000;
        ClipOptions turned = gop12;
        turned.frames = 50;
        turned.displayMatrix = TrackTransform::quarterTurns(1);
        for (const auto& [name, options] : std::vector<std::pair<std::string, ClipOptions>>{
                 {"gop12.mov", gop12}, {"gop250.mov", gop250}, {"ntsc.mov", ntsc}, {"turned.mov", turned}})
            test::writeSyntheticClip(folder_->pathOf(name), options);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static Url url(const std::string& name) { return folder_->urlOf(name); }
    static ScratchFolder* folder_;
};

ScratchFolder* TrimReaderClips::folder_ = nullptr;

TEST_F(TrimReaderClips, ThumbnailsAreAskedAtTheMiddlesOfTwelvePartsAndLandWithinTheirTolerance) {
    const std::vector<Clip> clips = {{"gop12.mov", {}, 10, 25}, {"gop250.mov", {}, 10, 25},
                                     {"ntsc.mov", {}, 300 * 1001 / 30000.0, 30000 / 1001.0}};
    for (const Clip& clip : clips) {
        auto asks = std::make_shared<Asks>();
        TrimReader reader(noting(asks));
        for (int i = 0; i < kTrimThumbnailCount; ++i) {
            const double t = TrimTasks::thumbnailTime(i, clip.duration);
            const pixel::Bitmap tile =
                reader.frame(snapshotOf(url(clip.name)), true, clipSource(clip.duration, clip.rate), std::nullopt, t,
                             CancellationToken());
            EXPECT_EQ(tile.width(), 150) << clip.name;
            EXPECT_EQ(tile.height(), 113) << clip.name;
            const int number = test::readFrameNumber(tile);
            ASSERT_GE(number, 0) << clip.name << " " << i;
            EXPECT_LE(std::abs(number / clip.rate - t), 0.3 + 1e-6) << clip.name << " " << i;
        }
        const auto asked = asks->all();
        ASSERT_EQ(asked.size(), 12u);
        for (int i = 0; i < kTrimThumbnailCount; ++i)
            EXPECT_NEAR(asked[i].time.seconds(), clip.duration * (2 * i + 1) / 24, 0.00001) << clip.name;
        for (const Ask& ask : asked) {
            EXPECT_EQ(ask.time.timescale(), kTrimRequestTimescale);
            EXPECT_EQ(ask.before, MediaTime::fromSeconds(0.3, kTrimRequestTimescale));
            EXPECT_EQ(ask.after, MediaTime::fromSeconds(0.3, kTrimRequestTimescale));
        }
        ASSERT_EQ(asks->opened.size(), 1u);  // opened once, by the first request
        EXPECT_EQ(asks->opened[0].longEdge, 150);
    }
    // On a 10-s clip: 0.4167, 1.25, 2.0833 … 9.5833 s.
    EXPECT_NEAR(TrimTasks::thumbnailTime(0, 10), 0.4167, 0.0001);
    EXPECT_DOUBLE_EQ(TrimTasks::thumbnailTime(1, 10), 1.25);
    EXPECT_NEAR(TrimTasks::thumbnailTime(2, 10), 2.0833, 0.0001);
    EXPECT_NEAR(TrimTasks::thumbnailTime(11, 10), 9.5833, 0.0001);
}

TEST_F(TrimReaderClips, FramesComeOutUprightInsideTheirBox) {
    TrimReader thumbnails, previews;
    const Source source = clipSource(2, 25);
    const pixel::Bitmap tile = thumbnails.frame(snapshotOf(url("turned.mov")), true, source, std::nullopt, 1,
                                                CancellationToken());
    EXPECT_EQ(tile.width(), 113);
    EXPECT_EQ(tile.height(), 150);
    const pixel::Bitmap big = previews.frame(snapshotOf(url("turned.mov")), false, source, std::nullopt, 1,
                                             CancellationToken());
    EXPECT_EQ(big.width(), 240);  // never enlarged to the 1,280 box
    EXPECT_EQ(big.height(), 320);
}

TEST_F(TrimReaderClips, ThePreviewShowsTheExactFrameAtItsTime) {
    const TrimEdits edits(10, 25, std::nullopt, 0);
    EXPECT_DOUBLE_EQ(edits.previewTime(10), 9.98);  // the end asks for the middle of the last frame
    for (const char* name : {"gop12.mov", "gop250.mov"}) {
        TrimReader reader;
        // Forward without a seek, then back across keyframes.
        for (const double t : {0.0, 0.039, 0.04, 2.5, 4.999, 5.0, 9.0, edits.previewTime(10), 0.5, 7.3, 0.0}) {
            TrimFrameReport report;
            const pixel::Bitmap frame = reader.frame(snapshotOf(url(name)), false, clipSource(10, 25), std::nullopt,
                                                     t, CancellationToken(), &report);
            EXPECT_EQ(frame.width(), 320);
            EXPECT_EQ(test::readFrameNumber(frame), int(std::floor(t * 25 + 1e-9))) << name << " " << t;
            EXPECT_NEAR(report.frameTime, std::floor(t * 25 + 1e-9) / 25, 1e-9);
            EXPECT_TRUE(report.neighbours.empty());
        }
    }
}

TEST_F(TrimReaderClips, TheFirstRequestFixesTheKind) {
    auto asks = std::make_shared<Asks>();
    TrimReader reader(noting(asks));
    const Source source = clipSource(10, 25);
    (void)reader.frame(snapshotOf(url("gop12.mov")), false, source, std::nullopt, 3, CancellationToken());
    const pixel::Bitmap later =
        reader.frame(snapshotOf(url("gop12.mov")), true, source, std::nullopt, 3, CancellationToken());
    EXPECT_EQ(later.width(), 320);  // still the preview's box and exact time
    EXPECT_EQ(test::readFrameNumber(later), 75);
    EXPECT_EQ(asks->all().back().before, MediaTime::zero());
    EXPECT_EQ(reader.openedForThumbnails(), false);
}

TEST_F(TrimReaderClips, TemporalNeighboursOnTheClipAreTheFramesEitherSide) {
    auto asks = std::make_shared<Asks>();
    TrimReader reader(noting(asks));
    TrimFrameReport report;
    const pixel::Bitmap frame = reader.frame(snapshotOf(url("gop12.mov"), 0.5), false, clipSource(10, 25),
                                             std::nullopt, 5.0, CancellationToken(), &report);
    EXPECT_EQ(test::readFrameNumber(frame), 125);
    const auto asked = asks->all();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NEAR(asked[1].time.seconds(), 4.9648, 1e-9);
    EXPECT_NEAR(asked[2].time.seconds(), 5.0448, 1e-9);
    EXPECT_EQ(asked[1].time.timescale(), kTrimNeighbourTimescale);
    ASSERT_EQ(report.neighbours.size(), 2u);
    EXPECT_NEAR(report.neighbours[0], 4.96, 1e-9);
    EXPECT_NEAR(report.neighbours[1], 5.04, 1e-9);
}

// Neighbour rules on a source that answers with chosen frame times.
TEST(TrimReader, NeighboursFollowTheRangeTheRateAndTheReach) {
    struct Case {
        const char* what;
        double rate;
        std::optional<double> temporal;
        bool thumbnail;
        std::optional<ClipRange> trim;
        double time;
        double answerOffset;                // the answered frame lies this far from the asked time
        std::vector<double> askedNeighbours;  // in order
        std::vector<double> kept;
    };
    const double d30 = 1.0 / 30;
    const Case cases[] = {
        {"both sides", 25, 0.5, false, std::nullopt, 5.0, -0.0048, {4.9648, 5.0448}, {4.96, 5.04}},
        {"one beyond the reach", 25, 0.5, false, std::nullopt, 5.0, 0.03, {4.9648, 5.0448}, {4.9948}},
        {"the frame itself", 25, 0.5, false, std::nullopt, 5.0, 0.0352, {4.9648, 5.0448}, {}},
        {"at the in point", 25, 0.5, false, ClipRange{5.0, 8.0}, 5.0, -0.0048, {5.0448}, {5.04}},
        {"last frame before the out point", 25, 0.5, false, ClipRange{2.0, 5.04}, 5.0, -0.0048, {4.9648}, {4.96}},
        {"rate 0", 0, 0.5, false, std::nullopt, 5.0, -0.004, {5 - d30 + 0.004, 5 + d30 + 0.004}, {5 - d30, 5 + d30}},
        {"rate 0, one past its window", 0, 0.5, false, std::nullopt, 5.0, 0.019,
         {5 - d30 + 0.004, 5 + d30 + 0.004}, {5 - d30 + 0.023}},
        {"temporal 0", 25, 0.0, false, std::nullopt, 5.0, 0, {}, {}},
        {"no temporal", 25, std::nullopt, false, std::nullopt, 5.0, 0, {}, {}},
        {"thumbnail", 25, 0.5, true, std::nullopt, 5.0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        auto asks = std::make_shared<Asks>();
        const double offset = c.answerOffset;
        bool first = true;
        TrimReader reader(noting(asks, [&](const MediaTime& time) {
            // The frame itself is answered exactly; the neighbours displaced.
            const double at = first ? time.seconds() : time.seconds() + offset;
            first = false;
            return greyAt(at);
        }));
        TrimFrameReport report;
        (void)reader.frame(snapshotOf(Url::fromFilePath("/clips/A.mov"), c.temporal), c.thumbnail,
                           clipSource(10, c.rate), c.trim, c.time, CancellationToken(), &report);
        const auto asked = asks->all();
        ASSERT_EQ(asked.size(), c.askedNeighbours.size() + 1) << c.what;
        for (std::size_t i = 0; i < c.askedNeighbours.size(); ++i)
            EXPECT_NEAR(asked[i + 1].time.seconds(), c.askedNeighbours[i], 2e-6) << c.what;
        ASSERT_EQ(report.neighbours.size(), c.kept.size()) << c.what;
        for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_NEAR(report.neighbours[i], c.kept[i], 2e-6) << c.what;
    }
}

TEST(TrimReader, CancellationAndFailuresStopTheRequest) {
    auto asks = std::make_shared<Asks>();
    TrimReader reader(noting(asks, [](const MediaTime& time) { return greyAt(time.seconds()); }));
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(reader.frame(snapshotOf(Url::fromFilePath("/clips/A.mov")), false, clipSource(10, 25), std::nullopt,
                              1, cancelled),
                 Cancelled);
    EXPECT_TRUE(asks->all().empty());

    // A clip that cannot be opened fails each request with the open's sentence.
    ScratchFolder folder;
    const Url playlist = folder.write("list.mov", std::string_view("ffconcat version 1.0\nfile 'other.mov'\n"));
    TrimReader refused;
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(refused.frame(snapshotOf(playlist), true, clipSource(10, 25), std::nullopt, 1,
                                   CancellationToken()),
                     Problem);
}

}  // namespace
}  // namespace kelmo
