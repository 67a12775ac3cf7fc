// The backward direction on its own thread, against following one buffer in place.
#include "framing/MaskTrackerBackward.h"
#include "framing/TrackerClip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace kelmo {
namespace {

using namespace MaskTracker;
using test::maskOn;
using test::paintedProxy;
using test::textured;

const Orientation kUpright = orientation(TrackTransform::identity(), MediaSize{576, 324});

// Proxies `first` … `last` frames before an anchor at 1 s, oldest first, the texture
// drifting one pixel left per frame going back; frames listed in `flat` have lost it.
std::vector<Proxy> stretch(int first, int last, std::initializer_list<int> flat = {}) {
    std::vector<Proxy> s;
    for (int i = last; i >= first; --i) {
        const double t = 1.0 - i / 30.0;
        if (std::find(flat.begin(), flat.end(), i) != flat.end())
            s.push_back(paintedProxy(576, 324, t, [](double, double) { return 0.5; }));
        else
            s.push_back(textured(t, -i * 1.0, 0.3 * i));
    }
    return s;
}

Follower anchorFollower(int W = 576, int H = 324) {
    const Proxy anchor = textured(1.0, 0, 0, 1, W, H);
    return Follower::start(ProxyView::of(anchor), maskOn(W / 2, H / 2, 0.05, W, H),
                           orientation(TrackTransform::identity(), MediaSize{double(W), double(H)}), 1 / 30.0);
}

// A long stretch of small proxies, oldest first, the texture jittering by half a pixel.
constexpr int kSmallW = 96, kSmallH = 64;
std::vector<Proxy> longStretch(int frames) {
    std::vector<Proxy> s;
    for (int i = frames; i >= 1; --i) s.push_back(textured(1.0 - i / 30.0, 0.5 * (i % 2), 0, 1, kSmallW, kSmallH));
    return s;
}

bool sameKeys(const std::vector<MaskKeyframe>& a, const std::vector<MaskKeyframe>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].seconds != b[i].seconds || a[i].x != b[i].x || a[i].y != b[i].y || a[i].scale != b[i].scale)
            return false;
    return true;
}

TEST(MaskTrackerBackward, StretchesFollowedInTurnMatchOneBufferFollowedInPlace) {
    struct Case {
        const char* name;
        std::initializer_list<int> flat;
        bool lost;
        std::size_t keys;
    };
    const Case cases[] = {
        {"never lost", {}, false, 12},
        {"lost in the second stretch", {6}, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One buffer from 12 frames back to 1, followed in place.
        std::vector<Proxy> whole = stretch(1, 12, c.flat);
        Follower inPlace = anchorFollower();
        bool lostInPlace = false;
        std::vector<MaskKeyframe> expected;
        followBackward(whole, inPlace, lostInPlace, expected, kUpright, CancellationToken::none());

        // The same frames in three stretches, newest first.
        BackwardFollowing following(anchorFollower(), kUpright, CancellationToken::none());
        for (auto [first, last] : {std::pair{1, 3}, std::pair{4, 8}, std::pair{9, 12}}) {
            std::vector<Proxy> s = stretch(first, last, c.flat);
            following.follow(s);
            EXPECT_TRUE(s.empty());
        }
        bool lost = !c.lost;
        const std::vector<MaskKeyframe> keys = following.finish(lost);
        EXPECT_EQ(lost, c.lost);
        EXPECT_EQ(lostInPlace, c.lost);
        EXPECT_EQ(keys.size(), c.keys);
        EXPECT_TRUE(sameKeys(keys, expected));
    }
}

TEST(MaskTrackerBackward, RoomIsMadeAsProxiesAreFollowedAndLosingEndsTheDirection) {
    BackwardFollowing following(anchorFollower(), kUpright, CancellationToken::none());
    std::vector<Proxy> s = stretch(1, 20);
    following.follow(s);
    // Room for 5 more beside 20 held comes once 15 or fewer are left.
    following.waitForRoom(5, 20);
    EXPECT_LT(following.held(), 15u);
    following.waitForRoom(0, 1);
    EXPECT_EQ(following.held(), 0u);
    EXPECT_FALSE(following.ended());

    std::vector<Proxy> lostHere = stretch(21, 25, {25});
    following.follow(lostHere);
    following.waitForRoom(0, 1);
    std::vector<Proxy> later = stretch(26, 30);
    following.follow(later);  // dropped unfollowed once the detail is lost
    EXPECT_TRUE(later.empty());
    EXPECT_TRUE(following.ended());
    EXPECT_EQ(following.held(), 0u);
    // Nothing is held, so a reader waiting for room goes on whatever the limit.
    following.waitForRoom(1000, 1);
    bool lost = false;
    EXPECT_EQ(following.finish(lost).size(), 24u);
    EXPECT_TRUE(lost);
}

TEST(MaskTrackerBackward, ACancelStopsFollowingAndWakesAWaitingReader) {
    CancellationToken token;
    BackwardFollowing following(anchorFollower(kSmallW, kSmallH), kUpright, token);
    token.cancel();
    std::vector<Proxy> s = longStretch(50);
    following.follow(s);
    auto waiting = std::async(std::launch::async, [&] { following.waitForRoom(0, 1); });
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The reader may wake as the stretch is released, before the thread records the
    // cancel; once finished (the thread joined), it has.
    bool lost = false;
    EXPECT_THROW(following.finish(lost), Cancelled);
    EXPECT_FALSE(lost);
    EXPECT_TRUE(following.ended());
    EXPECT_EQ(following.held(), 0u);
}

TEST(MaskTrackerBackward, DestroyingItMidStretchStopsTheThreadAndLeavesTheRunsTokenAlone) {
    CancellationToken token;
    auto done = std::async(std::launch::async, [&] {
        BackwardFollowing following(anchorFollower(kSmallW, kSmallH), kUpright, token);
        std::vector<Proxy> s = longStretch(1000);
        following.follow(s);
    });
    EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(token.isCancelled());
}

}  // namespace
}  // namespace kelmo
