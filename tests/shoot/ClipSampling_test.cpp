/*
 * Tests clip sampling in two stages. planClipSamples turns a duration, frame rate, trim and poster
 * position into timed requests, checked against tables of expected times and refusals. sampleClip
 * then runs such a plan against a picture source, and a fake source on a fixed frame grid records
 * what it was asked. This shows which pictures are kept, which one becomes the preview, and how
 * failures and cancellation end or shorten the run.
 */
#include "shoot/ClipSampling.h"

#include "platform/core/Problem.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

std::vector<double> times(const SamplePlan& plan) {
    std::vector<double> t;
    for (const SampleRequest& r : plan.requests) t.push_back(r.time);
    return t;
}

}  // namespace

// Rows are filled by position, so the member order matters. The tolerance applies to requests
// other than the poster, and expected may be lower than the number of times.
struct PlanCase {
    const char* name;
    double duration;
    float rate;
    std::optional<ClipRange> trim;
    std::optional<double> position;
    bool wantsPreview;
    std::vector<double> times;
    double tolerance;  // of the table's fractions
    int expected;
};

class SamplePlans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SamplePlans, TimesTolerancesAndExpectedCount) {
    const PlanCase& c = GetParam();
    const SamplePlan plan = planClipSamples(c.duration, c.rate, c.trim, c.position, c.wantsPreview);
    const std::vector<double> got = times(plan);
    // Stops the test on a length mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.times.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.times[i], 1e-9) << c.name << " #" << i;
    // The poster has a tolerance of its own and is left out, even where it coincides with one of
    // the table's fractions.
    for (const SampleRequest& r : plan.requests)
        if (!r.poster) EXPECT_DOUBLE_EQ(r.tolerance, c.tolerance) << c.name;
    EXPECT_EQ(plan.expectedCount, c.expected) << c.name;
}

// Times are fractions of the clip or trim: 10 s untrimmed gives 0.12, 0.5 and 0.88 of it, and
// longer spans get five or seven. The untrimmed tolerances match duration / 24 capped at 0.1, so
// 1.2 s gives 0.05; trimmed ones are 0. The last time stays three quarters of a frame before the
// end: 0.2 s at 25 fps gives 0.2 - 0.03 = 0.17. In the 0.05 s case two requests land on 0.025, and
// the expected count is 2. A separate poster adds a request but does not raise that count.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplePlans,
    ::testing::Values(
        PlanCase{"10 s untrimmed", 10, 30, std::nullopt, std::nullopt, false, {1.2, 5.0, 8.8}, 0.1, 3},
        PlanCase{"2.4 s untrimmed", 2.4, 30, std::nullopt, std::nullopt, false, {0.288, 1.2, 2.112}, 0.1, 3},
        PlanCase{"1.2 s untrimmed", 1.2, 30, std::nullopt, std::nullopt, false, {0.144, 0.6, 1.056}, 0.05, 3},
        PlanCase{"trim 2…32", 40, 30, ClipRange{2, 32}, std::nullopt, false,
                 {2 + 30 * 0.08, 2 + 30 * 0.29, 2 + 30 * 0.5, 2 + 30 * 0.71, 2 + 30 * 0.92}, 0, 5},
        PlanCase{"120 s untrimmed", 120, 24, std::nullopt, std::nullopt, false,
                 {7.2, 24, 42, 60, 78, 96, 112.8}, 0.1, 7},
        // 0.2 s at 25 fps: 0.88 × 0.2 = 0.176 lies within 0.03 s of the end.
        PlanCase{"25 fps near the end", 0.2, 25, std::nullopt, std::nullopt, false, {0.024, 0.1, 0.17},
                 0.2 / 24, 3},
        PlanCase{"0.1 s at 30 fps", 0.1, 30, std::nullopt, std::nullopt, false,
                 {0.012, 0.05, 0.1 - 0.025}, 0.1 / 24, 3},
        PlanCase{"0.05 s at 30 fps expects 2", 0.05, 30, std::nullopt, std::nullopt, false,
                 {0.006, 0.025, 0.05 - 0.025}, 0.05 / 24, 2},
        PlanCase{"position 0.5 is a table fraction", 10, 30, std::nullopt, 0.5, true, {1.2, 5.0, 8.8}, 0.1, 3},
        PlanCase{"position 0.3 adds the poster", 10, 30, std::nullopt, 0.3, true, {1.2, 3.0, 5.0, 8.8}, 0.1, 3},
        PlanCase{"position without a preview", 10, 30, std::nullopt, 0.3, false, {1.2, 5.0, 8.8}, 0.1, 3},
        PlanCase{"trim end just past the duration", 10, 30, ClipRange{0, 10.00005}, std::nullopt, false,
                 {1.200006, 5.000025, 8.800044}, 0, 3}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(SamplePlan, ThePosterAsksForTheExactFrameAndIsNotRead) {
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, 0.3, true);
    ASSERT_EQ(plan.requests.size(), 4u);
    // Requests are in time order, so the poster at 0.3 × 10 = 3 s sits between the readings at 1.2
    // and 5 s.
    const SampleRequest& poster = plan.requests[1];
    EXPECT_TRUE(poster.poster);
    EXPECT_FALSE(poster.reading);
    EXPECT_EQ(poster.tolerance, 0);
    EXPECT_TRUE(plan.requests[2].reading);
}

TEST(SamplePlan, PositionInsideTheTrimIsMeasuredFromItsStart) {
    // Poster at 0.5 × 40 = 20 s inside a trim of 10…30: fraction 0.5, a table fraction.
    const SamplePlan plan = planClipSamples(40, 30, ClipRange{10, 30}, 0.5, true);
    EXPECT_EQ(plan.requests.size(), 5u);
    // The middle request carries both flags, so the same picture is fetched once and the plan
    // stays at five.
    EXPECT_TRUE(plan.requests[2].poster && plan.requests[2].reading);
}

struct RefusalCase {
    double duration;
    std::optional<ClipRange> trim;
    const char* message;
};

class SampleRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SampleRefusals, SayWhy) {
    const RefusalCase& c = GetParam();
    // planClipSamples has to throw; reaching the line after it records a failure. The messages are
    // compared by content, not by pointer.
    try {
        planClipSamples(c.duration, 30, c.trim, std::nullopt, true);
        ADD_FAILURE() << "accepted";
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), c.message);
    }
}

// A trim end of 10.0002 on a 10 s clip is refused, while 10.00005 is accepted in the table above,
// so the tolerance lies between those overshoots. NaN needs its own attention because every
// ordered comparison with it is false.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleRefusals,
    ::testing::Values(RefusalCase{0, std::nullopt, kUnreadableMovieMessage},
                      RefusalCase{NAN, std::nullopt, kUnreadableMovieMessage},
                      RefusalCase{INFINITY, std::nullopt, kUnreadableMovieMessage},
                      RefusalCase{-1, std::nullopt, kUnreadableMovieMessage},
                      RefusalCase{10, ClipRange{0, 10.0002}, kTrimRangeMessage},
                      RefusalCase{10, ClipRange{-0.1, 5}, kTrimRangeMessage},
                      RefusalCase{10, ClipRange{5, 5}, kTrimRangeMessage},
                      RefusalCase{10, ClipRange{NAN, 5}, kTrimRangeMessage},
                      RefusalCase{10, ClipRange{1, INFINITY}, kTrimRangeMessage}));

namespace {

// A source that answers every request with the frame of a fixed frame grid and
// records what it was asked.
struct GridSource {
    double frameDuration = 1.0 / 30;
    std::vector<double> asked;
    std::vector<double> tolerances;
    // When set, the request at this time throws a Problem, as a source with an unreadable frame
    // would.
    std::optional<double> failAt;
    // Makes each request report the frame at time 0, like a clip with a single picture.
    bool oneFrame = false;

    // The returned function points back at this object, so the source must outlive it and must not
    // be moved while it is in use.
    PictureRequest request() {
        return [this](const MediaTime& t, const MediaTime& before, const MediaTime&) {
            // Recorded before the possible throw, so failed requests count as asked too.
            asked.push_back(t.seconds());
            tolerances.push_back(before.seconds());
            // Compared with a small margin because the time has passed through MediaTime and may
            // have been rounded.
            if (failAt && std::abs(t.seconds() - *failAt) < 1e-6) throw Problem("no frame");
            // Rounds down to the start of the frame: 1.21 s at 30 fps is frame 36, shown at 1.2 s.
            const double shown = oneFrame ? 0 : std::floor(t.seconds() / frameDuration) * frameDuration;
            return SampledPicture{pixel::Image::constant({0.5, 0.5, 0.5, 1}), shown};
        };
    }
};

// Accepts each picture unchanged, so nothing is lost at this step and the counts below depend on
// sampleClip alone.
std::optional<pixel::Image> anyTile(const pixel::Image& image) { return image; }

}  // namespace

TEST(SampleClip, OneRepeatedFrameIsKeptOnce) {
    GridSource source;
    source.oneFrame = true;
    const SamplePlan plan = planClipSamples(0.1, 30, std::nullopt, std::nullopt, false);
    const ClipSamples samples = sampleClip(plan, false, source.request(), anyTile, CancellationToken());
    // All three requests are made, but each answer reports time 0, so one picture is kept. The
    // other tests get identical pictures at different times and keep them all, so the shown time
    // marks a repeat, not the content.
    EXPECT_EQ(source.asked.size(), 3u);
    EXPECT_EQ(samples.kept.size(), 1u);
    EXPECT_LT(static_cast<int>(samples.kept.size()), plan.expectedCount);
    EXPECT_FALSE(samples.preview);
}

TEST(SampleClip, MiddleFrameServesAsReadingAndPreview) {
    GridSource source;
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, 0.5, true);
    const ClipSamples samples = sampleClip(plan, true, source.request(), anyTile, CancellationToken());
    EXPECT_EQ(source.asked.size(), 3u);
    EXPECT_EQ(samples.kept.size(), 3u);
    ASSERT_TRUE(samples.preview);
    // The time reported is that of the frame shown, which can lie up to one frame before the time
    // asked for.
    EXPECT_NEAR(samples.previewTime, 5.0, 1.0 / 30);
}

TEST(SampleClip, ExtraPosterGivesOnlyThePreview) {
    GridSource source;
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, 0.3, true);
    const ClipSamples samples = sampleClip(plan, true, source.request(), anyTile, CancellationToken());
    ASSERT_EQ(source.asked.size(), 4u);
    EXPECT_NEAR(source.asked[1], 3.0, 1e-4);
    EXPECT_EQ(source.tolerances[1], 0);
    // Four requests but three kept: the extra poster supplies the preview and is not counted as a
    // reading.
    EXPECT_EQ(samples.kept.size(), 3u);
    EXPECT_NEAR(samples.previewTime, 3.0, 1.0 / 30);
}

TEST(SampleClip, AFailedRequestIsSkipped) {
    GridSource source;
    source.failAt = 5.0;
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, 0.5, true);
    const ClipSamples samples = sampleClip(plan, true, source.request(), anyTile, CancellationToken());
    // The failing request at 5 s was both a reading and the poster, so one kept picture and the
    // preview are lost. The other two requests still run, and no exception escapes.
    EXPECT_EQ(samples.kept.size(), 2u);
    EXPECT_FALSE(samples.preview);
}

TEST(SampleClip, CancellationStopsBeforeTheNextRequest) {
    GridSource source;
    CancellationToken cancel;
    PictureRequest inner = source.request();
    PictureRequest cancelling = [&](const MediaTime& t, const MediaTime& b, const MediaTime& a) {
        // Cancels during the first request, which still completes. The token is looked at before
        // the second one, so the source is asked once.
        cancel.cancel();
        return inner(t, b, a);
    };
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, std::nullopt, false);
    EXPECT_THROW(sampleClip(plan, false, cancelling, anyTile, cancel), Cancelled);
    EXPECT_EQ(source.asked.size(), 1u);
}

TEST(SampleClip, AFailureAfterCancellationIsACancellation) {
    CancellationToken cancel;
    // The return type must be written out: the body only throws, so it would otherwise be deduced
    // as void.
    PictureRequest failing = [&](const MediaTime&, const MediaTime&, const MediaTime&) -> SampledPicture {
        cancel.cancel();
        throw Problem("stopped");
    };
    const SamplePlan plan = planClipSamples(10, 30, std::nullopt, std::nullopt, false);
    // A Problem on its own would just skip the request, as in the failed-request test. Once
    // cancellation has been asked for, it must come out as Cancelled instead.
    EXPECT_THROW(sampleClip(plan, false, failing, anyTile, cancel), Cancelled);
}
