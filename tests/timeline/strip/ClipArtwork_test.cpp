// The cut cell's loaders: how many posters and from where, graded posters from a real
// clip, and the peaks of its sound, including a read that fails part way.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/ClipArtwork.h"

namespace kelmo {
namespace {

TEST(ClipArtwork, PosterCountsAndTolerances) {
    struct Case {
        double width;
        int count;
    };
    for (const Case& c : {Case{0, 1}, Case{90, 1}, Case{91, 2}, Case{180, 2}, Case{181, 3}, Case{1500, 16},
                          Case{20000, 16}}) {
        EXPECT_EQ(ClipArtwork::posterCount(c.width), c.count) << c.width;
    }
    EXPECT_DOUBLE_EQ(ClipArtwork::posterTolerance(0.4, 2), 0.1);
    EXPECT_DOUBLE_EQ(ClipArtwork::posterTolerance(30, 4), 0.35);
    TimelineCut cut;
    cut.start = 2;
    cut.end = 6;
    EXPECT_DOUBLE_EQ(ClipArtwork::posterTime(cut, 0, 4), 2.5);
    EXPECT_DOUBLE_EQ(ClipArtwork::posterTime(cut, 3, 4), 5.5);
}

// Blocks of a stereo sine of `amplitude` from `from` to `to` seconds, 4,800 frames
// each, as a reader gives them for a range starting at `from`.
ClipArtwork::BlockSource sineBlocks(double from, double to, float amplitude, int failAt = -1) {
    auto position = std::make_shared<std::int64_t>(std::int64_t(from * 48000));
    auto index = std::make_shared<int>(0);
    const auto total = std::int64_t(to * 48000);
    return [=]() -> std::optional<AudioBlock> {
        if (*index == failAt) throw std::runtime_error("read error");
        ++*index;
        if (*position >= total) return std::nullopt;
        AudioBlock block;
        block.start = *position;
        const std::int64_t frames = std::min<std::int64_t>(4800, total - *position);
        for (std::int64_t f = 0; f < frames; ++f) {
            const double t = double(*position + f) / 48000;
            const float v = amplitude * float(std::sin(2 * std::numbers::pi * 440 * t));
            block.samples.push_back(v);
            block.samples.push_back(-v);
        }
        *position += frames;
        return block;
    };
}

TEST(ClipArtworkPeaks, SineSilenceFailureAndCancellation) {
    const std::vector<float> sine = ClipArtwork::peaksOf(sineBlocks(0, 2, 0.5f), 0, 2, CancellationToken::none());
    ASSERT_EQ(sine.size(), 640u);
    for (float p : sine) {
        EXPECT_LE(p, 0.5f);
        EXPECT_GT(p, 0.45f);  // every bin holds a few crests of 440 Hz
    }
    const std::vector<float> silent = ClipArtwork::peaksOf(sineBlocks(0, 2, 0), 0, 2, CancellationToken::none());
    EXPECT_EQ(silent, std::vector<float>(640, 0.0f));
    // A range that starts later: the blocks' times are source seconds.
    const std::vector<float> late = ClipArtwork::peaksOf(sineBlocks(1, 2, 0.5f), 1, 3, CancellationToken::none());
    EXPECT_GT(late[0], 0.45f);  // the block at 1 s is the range's first
    EXPECT_GT(late[100], 0.45f);
    EXPECT_GT(late[319], 0.45f);
    EXPECT_EQ(late[320], 0);      // the sound ends at 2 s, halfway through the range
    // A read failing part way leaves no peaks at all.
    EXPECT_TRUE(ClipArtwork::peaksOf(sineBlocks(0, 2, 0.5f, 5), 0, 2, CancellationToken::none()).empty());
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(ClipArtwork::peaksOf(sineBlocks(0, 2, 0.5f), 0, 2, cancelled).empty());
}

struct ClipArtworkFiles : ::testing::Test {
    test::ScratchFolder folder;

    TimelineCut clip(const std::string& name, double amplitude, double soundFrom = 0, double soundTo = 0) {
        test::ClipOptions o;
        o.frames = 50;  // 2 s at 25 fps
        o.pattern = test::ClipPattern::bars75;
        o.sounds = {{440, amplitude, soundFrom, soundTo, 2}};
        test::writeSyntheticClip(folder.pathOf(name), o);
        TimelineCut cut;
        cut.source = folder.urlOf(name);
        cut.start = 0;
        cut.end = 2;
        return cut;
    }
};

TEST_F(ClipArtworkFiles, ASilentClipGives640ZerosAndASineItsBins) {
    const TimelineCut silent = clip("silent.mov", 0);
    EXPECT_EQ(ClipArtwork::readPeaks(silent, CancellationToken::none()), std::vector<float>(640, 0.0f));
    TimelineArtworkEntry entry;
    entry.peaks = ClipArtwork::readPeaks(silent, CancellationToken::none());
    EXPECT_EQ(entry.cost(), 2560u);

    // The tone sounds from 1 s: the second half of the bins.
    const std::vector<float> half = ClipArtwork::readPeaks(clip("half.mov", 0.5, 1, 2), CancellationToken::none());
    ASSERT_EQ(half.size(), 640u);
    EXPECT_LT(half[100], 0.02f);
    EXPECT_LT(half[300], 0.02f);
    EXPECT_GT(half[400], 0.4f);
    EXPECT_GT(half[600], 0.4f);
}

TEST_F(ClipArtworkFiles, AMissingOrUnreadableClipGivesNothing) {
    TimelineCut gone;
    gone.source = folder.urlOf("gone.mov");
    gone.end = 2;
    EXPECT_TRUE(ClipArtwork::readPeaks(gone, CancellationToken::none()).empty());
    TimelineMedia media;
    EXPECT_TRUE(ClipArtwork::loadPosters(gone, media, {}, 2, CancellationToken::none()).images.empty());
    folder.write("text.mov", std::string_view("not a movie"));
    gone.source = folder.urlOf("text.mov");
    EXPECT_TRUE(ClipArtwork::readPeaks(gone, CancellationToken::none()).empty());
}

TEST_F(ClipArtworkFiles, PostersFitIn200PixelsAndAreGraded) {
    const TimelineCut cut = clip("posters.mov", 0.25);
    TimelineMedia media;
    media.frame.url = cut.source;
    int firsts = 0;
    int firstWidth = 0;
    const TimelineArtworkEntry plain = ClipArtwork::loadPosters(cut, media, {}, 3, CancellationToken::none(),
                                                                [&](const pixel::Bitmap& b) {
                                                                    ++firsts;
                                                                    firstWidth = b.width();
                                                                });
    ASSERT_EQ(plain.images.size(), 3u);
    EXPECT_EQ(firsts, 1);  // the first poster, handed over before the others are made
    EXPECT_EQ(firstWidth, 200);
    for (const auto& [i, image] : plain.images) {
        EXPECT_EQ(image.width(), 200);  // 320 × 240 fitted into 200 × 200
        EXPECT_EQ(image.height(), 150);
        EXPECT_EQ(image.format(), pixel::PixelFormat::RGBA8);
    }
    media.frame.grade.exposure = -2;
    const TimelineArtworkEntry darker = ClipArtwork::loadPosters(cut, media, {}, 3, CancellationToken::none());
    ASSERT_EQ(darker.images.size(), 3u);
    auto mean = [](const pixel::Bitmap& b) {
        double sum = 0;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) sum += b.row<std::uint8_t>(y)[4 * x];
        }
        return sum / (b.width() * b.height());
    };
    EXPECT_LT(mean(darker.images.at(1)), mean(plain.images.at(1)) - 20);
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(ClipArtwork::loadPosters(cut, media, {}, 3, cancelled).images.empty());
}

}  // namespace
}  // namespace kelmo
