/*
 * Checks how an export plan is worked out: first the free functions for the time range, bit rates
 * and codec settings on plain numbers, then planMovie on real clip files. The file-based tests
 * share a fixture that writes a synthetic clip into a scratch folder and opens it as a MediaAsset,
 * so size, turn and frame rate come from a file. Refusals are compared by message through
 * test::messageOf, which gives "(no failure)" when nothing is thrown.
 */
#include "delivery/MoviePlan.h"
#include "delivery/MovieSettings.h"

#include "MovieFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

namespace kelmo::Engine {
namespace {

struct RangeCase {
    std::optional<ClipRange> trim;
    double clip;
    double frame;
    std::string failure;  // empty: accepted
    double start = 0, end = 0;
};

TEST(MoviePlan, TheExportRangeFollowsTheTrimWithinTheClip) {
    // The end may pass the clip by a hair: 2.00005 s on a 2 s clip is cut back to 2.0, while 2.001
    // is refused. A trim shorter than one frame is refused (1.0 to 1.03 is 0.03 s against 0.04),
    // yet 0 to 0.02 passes on a clip that is itself only 0.02 s long.
    const std::vector<RangeCase> cases = {
        {std::nullopt, 2.0, 0.04, "", 0, 2.0},
        {ClipRange{1.0, 2.0}, 3.0, 0.04, "", 1.0, 2.0},
        {ClipRange{0.5, 2.00005}, 2.0, 0.04, "", 0.5, 2.0},
        {ClipRange{0.5, 2.001}, 2.0, 0.04, kTrimOutsideMessage},
        {ClipRange{1.0, 1.0}, 2.0, 0.04, kTrimOutsideMessage},
        {ClipRange{-0.1, 1.0}, 2.0, 0.04, kTrimOutsideMessage},
        {ClipRange{std::nan(""), 1.0}, 2.0, 0.04, kTrimOutsideMessage},
        {ClipRange{0, INFINITY}, 2.0, 0.04, kTrimOutsideMessage},
        {ClipRange{1.0, 1.03}, 2.0, 0.04, kKeepOneFrameMessage},
        {ClipRange{0, 0.02}, 0.02, 0.04, "", 0, 0.02},
        {ClipRange{0, 0.03}, 2.0, 1.0 / 30, kKeepOneFrameMessage},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.trim ? std::to_string(c.trim->start) + "–" + std::to_string(c.trim->end) : "untrimmed");
        const MediaTime duration = MediaTime::fromSeconds(c.clip);
        std::optional<MediaTimeRange> range;
        const std::string failure = test::messageOf([&] { range = exportRange(c.trim, duration, c.frame); });
        if (!c.failure.empty()) {
            EXPECT_EQ(failure, c.failure);
            continue;
        }
        ASSERT_TRUE(range);
        EXPECT_DOUBLE_EQ(range->start.seconds(), c.start);
        // The tolerance is far below the 0.00005 s overshoot of the third case, so an end let
        // through uncut would fail here.
        EXPECT_NEAR(range->end().seconds(), c.end, 1e-9);
    }
}

TEST(MoviePlan, BitRatesFollowThePixelRateWithinEachCodecsBounds) {
    // 1920 × 1080 × 30 is 62,208,000 pixels a second; the expected rates are 0.14 and 0.24 bit for
    // each. At 3840 × 2160 × 60 the first would be 69,672,960 and stops at 24,000,000, while at
    // 320 × 180 × 24 both fall below their floors of 600,000 and 4,000,000.
    EXPECT_EQ(movieBitRate(true, 1920, 1080, 30), 8'709'120);
    EXPECT_EQ(movieBitRate(false, 1920, 1080, 30), 14'929'920);
    EXPECT_EQ(movieBitRate(true, 3840, 2160, 60), 24'000'000);
    EXPECT_EQ(movieBitRate(false, 3840, 2160, 60), 119'439'360);
    EXPECT_EQ(movieBitRate(true, 320, 180, 24), 600'000);
    EXPECT_EQ(movieBitRate(false, 320, 180, 24), 4'000'000);
    // A NaN width lands on the floor instead of spreading into the rate.
    EXPECT_EQ(movieBitRate(true, std::nan(""), 180, 24), 600'000);
    const VideoSettings h264 = videoSettings(true, ColorTransfer::srgb, 1280, 720, 25);
    EXPECT_EQ(h264.profile, "H264_High_AutoLevel");
    EXPECT_EQ(h264.keyFrameIntervalSeconds, 2);
    EXPECT_EQ(videoSettings(false, ColorTransfer::bt709, 1280, 720, 25).profile, "HEVC_Main10_AutoLevel");
    EXPECT_EQ(audioSettings(), (AudioSettings{"aac", 48000, 2, 192000}));
}

struct MoviePlanOnClips : ::testing::Test {
    test::ScratchFolder scratch;
    MediaAsset asset(const std::string& name, const test::ClipOptions& options) {
        test::writeSyntheticClip(scratch.pathOf(name), options);
        return MediaAsset::open(scratch.urlOf(name));
    }
};

TEST_F(MoviePlanOnClips, TheExtensionPicksTheContainerInAnyCase) {
    test::ClipOptions o;
    o.frames = 3;
    const MediaAsset clip = asset("a.mov", o);
    const Frame item{clip.url()};
    EXPECT_TRUE(planMovie(item, clip, "MP4", std::nullopt).mp4);
    EXPECT_EQ(planMovie(item, clip, "mp4", std::nullopt).codecName, "H.264");
    EXPECT_FALSE(planMovie(item, clip, "m4v", std::nullopt).mp4);
    EXPECT_EQ(planMovie(item, clip, "mov", std::nullopt).codecName, "HEVC");
}

TEST_F(MoviePlanOnClips, SizesUseTheTurnedPictureTheLongEdgeAndTheCrop) {
    test::ClipOptions o;
    o.frames = 3;
    o.width = 320;
    o.height = 180;
    o.displayMatrix = TrackTransform::quarterTurns(1);
    const MediaAsset clip = asset("turned.mov", o);
    Frame item{clip.url()};
    const MoviePlan full = planMovie(item, clip, "mov", std::nullopt);
    EXPECT_EQ(full.width, 180);
    EXPECT_EQ(full.height, 320);
    // The turned picture is 180 × 320, so a long edge of 160 halves both sides.
    const MoviePlan small = planMovie(item, clip, "mp4", 160);
    EXPECT_EQ(small.height, 160);
    EXPECT_EQ(small.width, 90);
    EXPECT_EQ(full.frameDuration, 1.0 / 25);
}

TEST_F(MoviePlanOnClips, ACropNarrowerThanSixteenPixelsIsRefusedWithTheCodecsName) {
    test::ClipOptions o;
    o.frames = 3;
    o.width = 640;
    o.height = 32;
    const MediaAsset clip = asset("strip.mov", o);
    Frame item{clip.url()};
    item.grade.crop = Framing{};
    item.grade.crop->aspect = 1;  // 32 × 32
    EXPECT_EQ(test::messageOf([&] { planMovie(item, clip, "mp4", 128); }), "(no failure)");
    // At a long edge of 30 the square would be 30 wide; at 15 it would be 14.
    EXPECT_EQ(test::messageOf([&] { planMovie(item, clip, "mov", 15); }), cropTooNarrowMessage("HEVC"));
    EXPECT_EQ(test::messageOf([&] { planMovie(item, clip, "mp4", 15); }), cropTooNarrowMessage("H.264"));
    // Exactly 16 is still accepted: the limit is the smallest width allowed, not the largest
    // refused.
    EXPECT_EQ(planMovie(item, clip, "mov", 16).width, 16);
}

TEST_F(MoviePlanOnClips, TemporalDenoiseIsOnOnlyAboveZero) {
    test::ClipOptions o;
    o.frames = 3;
    const MediaAsset clip = asset("t.mov", o);
    Frame item{clip.url()};
    for (const auto& [amount, on] : std::vector<std::pair<std::optional<double>, bool>>{
             {std::nullopt, false}, {0.0, false}, {std::nan(""), false}, {0.5, true}, {50.0, true}}) {
        // NaN is not above zero, so it has to count as off, like zero and no value.
        item.grade.temporalAmount = amount;
        EXPECT_EQ(planMovie(item, clip, "mov", std::nullopt).temporal, on);
    }
}

}  // namespace
}  // namespace kelmo::Engine
