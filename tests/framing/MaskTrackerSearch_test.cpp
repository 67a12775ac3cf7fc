// Following a detail on synthetic proxies.
#include "framing/MaskTrackerSearch.h"
#include "framing/TrackerClip.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

using namespace MaskTracker;
using test::maskOn;
using test::messageOf;
using test::paintedProxy;
using test::texture;
using test::textured;

// The encoded size equals the proxy size and nothing is turned, so proxy pixels and display
// fractions differ just by a scale and the half-pixel centre.
const Orientation kUpright = orientation(TrackTransform::identity(), MediaSize{576, 324});
const char* const kBadAnchor = "Place the center on a distinct detail away from the edge, then try again.";

TEST(MaskTrackerSearch, PatchRadiusFollowsTheMaskAndTheEdge) {
    const Proxy p = textured(0);
    struct Case {
        const char* name;
        double x, y, maskRadius;
        // The patch radius is the picture height times the mask radius times 0.78, held between 7
        // and 70: 0.3 would give 75.8 and is cut to 70, and 0.01 would give 2.5 and is raised to
        // 7. The edge then limits it to the distance less one pixel, even below 7: 7.5 px away
        // leaves 6.5, but 6.5 px away leaves 5.5 and is refused.
        double radius;  // 0: refused
    } cases[] = {
        {"mask 0.3 at the centre", 287.5, 161.5, 0.3, 70},
        {"mask 0.01 at the centre", 287.5, 161.5, 0.01, 7},
        {"mask 0.1", 287.5, 161.5, 0.1, 324 * 0.1 * 0.78},
        {"6.5 px from the left edge", 6.5, 161.5, 0.1, 0},
        {"7.5 px from the left edge", 7.5, 161.5, 0.1, 6.5},
        {"7.5 px from the bottom edge", 287.5, 323 - 7.5, 0.1, 6.5},
        {"outside", -20, 161.5, 0.1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.radius == 0) {
            EXPECT_EQ(messageOf([&] { Follower::start(ProxyView::of(p), maskOn(c.x, c.y, c.maskRadius), kUpright, 1 / 30.0); }),
                      kBadAnchor);
            continue;
        }
        const Follower f = Follower::start(ProxyView::of(p), maskOn(c.x, c.y, c.maskRadius), kUpright, 1 / 30.0);
        EXPECT_NEAR(f.radius, c.radius, 1e-9);
        EXPECT_NEAR(f.pose.x, c.x, 1e-9);
        EXPECT_NEAR(f.pose.y, c.y, 1e-9);
        // Scale is relative to the anchor, so following starts from 1.
        EXPECT_EQ(f.pose.scale, 1);
        EXPECT_EQ(f.weakMatches, 0);
    }
    // A NaN radius slips through ordinary less-than checks, so it needs its own case; it must end
    // in the same refusal.
    LocalMask noNumber = maskOn(287.5, 161.5, NAN);
    EXPECT_EQ(messageOf([&] { Follower::start(ProxyView::of(p), noNumber, kUpright, 1 / 30.0); }), kBadAnchor);
}

TEST(MaskTrackerSearch, AFlatPatchIsRefused) {
    const Proxy grey = paintedProxy(576, 324, 0, [](double, double) { return 0.5; });
    // Columns alternate between 0.5 and 0.504, about one step of an 8-bit value. Contrast this
    // faint must be refused just like a uniform patch.
    const Proxy faint = paintedProxy(576, 324, 0, [](double x, double) { return 0.5 + (int(x) % 2) * 0.004; });
    for (const Proxy* p : {&grey, &faint})
        EXPECT_EQ(messageOf([&] { Follower::start(ProxyView::of(*p), maskOn(288, 162, 0.1), kUpright, 1 / 30.0); }),
                  kBadAnchor);
}

TEST(MaskTrackerSearch, AShiftedTextureIsFollowedWithinAQuarterPixel) {
    const Proxy anchor = textured(0);
    struct Case {
        // Mostly fractional shifts, so a search that stopped at whole pixels would miss the
        // quarter-pixel bound on some: 3.3 would come out as 3, off by 0.3.
        double dx, dy;
    } cases[] = {{3.3, -1.7}, {-6.25, 4.5}, {0.4, 0.2}, {12, 0}, {0, -9.6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Follower f = Follower::start(ProxyView::of(anchor), maskOn(300, 150, 0.08), kUpright, 1 / 30.0);
        const std::optional<Pose> pose = search(f, ProxyView::of(textured(1 / 30.0, c.dx, c.dy)));
        ASSERT_TRUE(pose);
        EXPECT_NEAR(pose->x, 300 + c.dx, 0.25);
        EXPECT_NEAR(pose->y, 150 + c.dy, 0.25);
        EXPECT_NEAR(pose->scale, 1, 0.03);
        // A successful search also advances the follower: its pose and time become the starting
        // point for the next prediction.
        EXPECT_EQ(f.pose, *pose);
        EXPECT_EQ(f.time, 1 / 30.0);
    }
}

TEST(MaskTrackerSearch, AnAcceleratingDetailIsFollowedOnBothAxes) {
    // 10, 12 … 20 px a frame along one axis: beyond the search's reach from rest, so
    // each axis must be predicted from its own velocity.
    const struct {
        const char* axis;
        double startX, startY, alongX, alongY;
    } cases[] = {{"down", 288, 110, 0, 1}, {"right", 200, 162, 1, 0}, {"up", 288, 214, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        Follower f = Follower::start(ProxyView::of(textured(0)), maskOn(c.startX, c.startY, 0.08), kUpright, 1 / 30.0);
        double moved = 0;
        for (int i = 1; i <= 6; ++i) {
            // The total runs 10, 22, 36, 52, 70, 90. Each step is 2 px longer than the last, so
            // carrying on at the previous speed leaves about 2 px for the search to find.
            moved += 8 + 2 * i;
            const std::optional<Pose> pose =
                search(f, ProxyView::of(textured(i / 30.0, moved * c.alongX, moved * c.alongY)));
            ASSERT_TRUE(pose) << "frame " << i;
            EXPECT_NEAR(pose->x, c.startX + moved * c.alongX, 0.25) << "frame " << i;
            EXPECT_NEAR(pose->y, c.startY + moved * c.alongY, 0.25) << "frame " << i;
        }
    }
}

TEST(MaskTrackerSearch, AGrowingDetailIsFollowedInScale) {
    const Proxy anchor = textured(0);
    Follower f = Follower::start(ProxyView::of(anchor), maskOn(288, 162, 0.08), kUpright, 1 / 30.0);
    double scale = 1;
    for (int i = 1; i <= 8; ++i) {
        // After eight frames the scale is about 1.37. Staying one step behind would be an error of
        // 3.8 percent, more than the 3 percent allowed below, so the growth has to be picked up on
        // each frame.
        scale *= 1.04;
        const std::optional<Pose> pose = search(f, ProxyView::of(textured(i / 30.0, 0, 0, scale)));
        ASSERT_TRUE(pose) << i;
        EXPECT_NEAR(pose->scale, scale, 0.03 * scale) << i;
    }
}

TEST(MaskTrackerSearch, CandidateScalesStayWithinTheirLimits) {
    const Proxy p = textured(0);
    Follower f = Follower::start(ProxyView::of(p), maskOn(288, 162, 0.02), kUpright, 1 / 30.0);
    struct Case {
        // Both limits, 0.45 and 2.1, are inclusive. NaN must be left unscored too.
        double scale;
        bool scored;
    } cases[] = {{0.44, false}, {0.45, true}, {1, true}, {2.1, true}, {2.11, false}, {NAN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Starting from minus infinity lets a scored candidate replace it, so a score still at
        // minus infinity shows that the candidate was rejected before scoring.
        Candidate best{0, 0, 1, -INFINITY, -1, -1};
        f.evaluate(ProxyView::of(p), 288, 162, c.scale, 288, 162, 1, best);
        EXPECT_EQ(best.score > -INFINITY, c.scored);
    }
    // Outside the proxy: not scored.
    Candidate best{0, 0, 1, -INFINITY, -1, -1};
    // The small mask gives the minimum radius of 7, so a patch centred at x = 3 would reach 4 px
    // past the left edge.
    f.evaluate(ProxyView::of(p), 3, 162, 1, 3, 162, 1, best);
    EXPECT_EQ(best.score, -INFINITY);
}

TEST(MaskTrackerSearch, TheTimeGateLeavesTheFollowerAlone) {
    const Proxy anchor = textured(1.0);
    const Follower start = Follower::start(ProxyView::of(anchor), maskOn(288, 162, 0.08), kUpright, 1 / 30.0);
    struct Case {
        double time;
        // A proxy is searched when its time differs from the follower's by more than nothing and
        // at most 0.25 s, in either direction, since tracks are also followed backwards. A NaN
        // time is refused.
        bool searched;
    } cases[] = {{1.0, false}, {1.0 + 0.25, true}, {1.0 - 0.25, true}, {1.0 + 0.2501, false}, {NAN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // A fresh copy per case, because a successful search changes the follower and would shift
        // the time the next case is measured from.
        Follower f = start;
        const std::optional<Pose> pose = search(f, ProxyView::of(textured(c.time)));
        EXPECT_EQ(pose.has_value(), c.searched);
        if (!c.searched) {
            EXPECT_EQ(f.pose, start.pose);
            EXPECT_EQ(f.time, start.time);
            EXPECT_EQ(f.templ, start.templ);
        }
    }
    Follower f = start;
    // The time is just 0.1 s away, inside the gate, so the different proxy size alone causes the
    // refusal.
    EXPECT_FALSE(search(f, ProxyView::of(textured(1.1, 0, 0, 1, 320, 240))));  // another size
}

TEST(MaskTrackerSearch, TheThirdWeakMatchInARowLosesTheDetail) {
    const Proxy anchor = textured(0);
    Follower f = Follower::start(ProxyView::of(anchor), maskOn(288, 162, 0.05), kUpright, 1 / 30.0);
    // A template that correlates 0.55 with the detail: the rest is a pattern no
    // image patch resembles.
    Patch other;
    // A fixed arithmetic pattern with no resemblance to the texture, the same on each run.
    for (int k = 0; k < kPatchSize; ++k) other[k] = ((k * 7919) % 17) - 8.0 + ((k * 104729) % 5);
    double along = 0;
    for (int k = 0; k < kPatchSize; ++k) along += other[k] * f.reference[k];
    double length = 0;
    // Taking out the part along the reference leaves a pattern at right angles to it, which relies
    // on the reference having unit length. The comma order matters: the length must be summed from
    // the value already corrected.
    for (int k = 0; k < kPatchSize; ++k) other[k] -= along * f.reference[k], length += other[k] * other[k];
    // Weights 0.55 and about 0.835 have squares that add up to 1, so the template keeps unit
    // length and its product with the reference is exactly 0.55.
    for (int k = 0; k < kPatchSize; ++k) f.templ[k] = 0.55 * f.reference[k] + std::sqrt(1 - 0.55 * 0.55) * other[k] / std::sqrt(length);

    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Kept because search changes the template in place; the blend is worked out from this
        // copy, and a loss must leave the template equal to it.
        const Patch before = f.templ;
        const std::optional<Pose> pose = search(f, ProxyView::of(textured(i / 30.0)));
        // The image stays put, yet the count must keep rising. Blending lifts the correlation from
        // 0.55 to about 0.62 and then 0.68, which still counts as weak on the third frame.
        EXPECT_EQ(f.weakMatches, i);
        if (i < 3) {
            ASSERT_TRUE(pose);
            // Blended at rate 0.1 toward the found patch, which is the reference here.
            double expected = 0, norm = 0;
            Patch blend;
            for (int k = 0; k < kPatchSize; ++k) blend[k] = before[k] + (f.reference[k] - before[k]) * 0.1;
            for (int k = 0; k < kPatchSize; ++k) norm += blend[k] * blend[k];
            // The blend is scaled to unit length, so this product approaches 1 when the stored
            // template points the same way.
            for (int k = 0; k < kPatchSize; ++k) expected += blend[k] / std::sqrt(norm) * f.templ[k];
            EXPECT_GT(expected, 0.999);
        } else {
            EXPECT_FALSE(pose);
            EXPECT_EQ(f.templ, before);
        }
    }
}

TEST(MaskTrackerSearch, EqualScoresKeepTheFirstCandidate) {
    // A texture that repeats every 16 pixels across: candidates 16 px left and right
    // of the prediction see the same patch at the same distance.
    const Proxy p = paintedProxy(576, 324, 0, [](double x, double y) { return texture(std::fmod(x, 16.0), y); });
    Follower f = Follower::start(ProxyView::of(p), maskOn(288, 162, 0.02), kUpright, 1 / 30.0);
    // Both orders are tried so that a preference for the left or the right cannot pass for keeping
    // the first.
    for (const double first : {-16.0, 16.0}) {
        Candidate best{0, 0, 1, -INFINITY, -1, -1};
        f.evaluate(ProxyView::of(p), 288 + first, 162, 1, 288, 162, 1, best);
        const double score = best.score;
        // This patch lies 32 px from the first, two whole repeats, and is as far from the
        // prediction. Its score is equal, so replacing the best must take a strictly higher score.
        f.evaluate(ProxyView::of(p), 288 - first, 162, 1, 288, 162, 1, best);
        EXPECT_EQ(best.score, score);
        EXPECT_EQ(best.x, 288 + first);
    }
}

TEST(MaskTrackerSearch, FollowingBackwardsGoesNewestFirstAndStopsWhereLost) {
    const Proxy anchor = textured(1.0);
    const Follower start = Follower::start(ProxyView::of(anchor), maskOn(288, 162, 0.05), kUpright, 1 / 30.0);
    std::vector<Proxy> buffer;
    buffer.push_back(paintedProxy(576, 324, 0.8, [](double, double) { return 0.5; }));  // the detail is gone
    // The buffer is oldest first: the flat proxy at 0.8 s, then 0.833 to 0.967 s. Followed from
    // the back, the detail is first seen 5 px left of the anchor and then returns by 1 px per
    // proxy.
    for (int i = 1; i <= 5; ++i) buffer.push_back(textured(0.8 + i / 30.0, -i * 1.0, 0));
    Follower f = start;
    bool lost = false;
    std::vector<MaskKeyframe> keys;
    std::vector<std::size_t> left;
    followBackward(buffer, f, lost, keys, kUpright, CancellationToken::none(),
                   [&](std::size_t n) { left.push_back(n); });
    EXPECT_TRUE(lost);
    EXPECT_TRUE(buffer.empty());
    // Each followed proxy leaves the buffer; the rest goes at once where the detail is lost.
    EXPECT_EQ(left, (std::vector<std::size_t>{5, 4, 3, 2, 1, 0}));
    // The flat proxy adds no key, so the five keys belong to the textured ones.
    ASSERT_EQ(keys.size(), 5u);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_NEAR(keys[k].seconds, 0.8 + (5 - k) / 30.0, 1e-12);
        // Keys hold display fractions, so a pixel position gains 0.5 to reach the pixel's centre
        // and is divided by the width. For k = 0 that is 283.5 / 576 = 0.492, with 0.3 px allowed.
        EXPECT_NEAR(keys[k].x, (288 - (5.0 - k) + 0.5) / 576, 0.3 / 576);
    }

    CancellationToken cancelled;
    cancelled.cancel();
    buffer.push_back(textured(0.9));
    // The first run moved the follower away from the anchor, so it is put back before the
    // cancelled run.
    f = start;
    lost = false;
    // A cancel comes out as an exception, with the buffer still emptied and lost left false, so a
    // caller can tell a stopped run from a detail that went missing.
    EXPECT_THROW(followBackward(buffer, f, lost, keys, kUpright, cancelled), Cancelled);
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(lost);
}

}  // namespace
}  // namespace kelmo
