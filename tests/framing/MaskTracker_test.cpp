// Tracking runs on written clips of a textured disc on a known path.
#include "framing/MaskTracker.h"
#include "engine/develop/MaskMotion.h"
#include "framing/MaskTrackerRun.h"
#include "framing/TrackerClip.h"
#include "platform/core/Problem.h"
#include "platform/media/MediaErrors.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace kelmo {
namespace {

using namespace test;
using MaskTracker::RunRecord;

// Runs the tracker on synthetic clips and compares its samples with the path that painted the
// disc. The fixture writes a clip to a scratch folder, truthAt() turns the path into display
// fractions, and maskAt() puts the mask there; the returned mask then carries the track to check.
// Some tests also pass a RunRecord, which exposes the frames taken, where the reads start and the
// buffer's peak. W and H must equal the size set in discClip(), and its default rate of 30 frames
// a second is built into the conversions between seconds and frame numbers.
constexpr int W = 320, H = 240;

struct Truth {
    double x, y;  // display fractions
};

// The disc's centre as display fractions, for the encoded frame or turned a
// quarter clockwise.
Truth truthAt(const DiscPath& path, int i, bool quarterTurn) {
    // Adding 0.5 takes the centre of the pixel, as maskOn() does. At frame 0 of drifting(), (100,
    // 110) becomes 100.5 / 320 = 0.314 and 110.5 / 240 = 0.460.
    const double u = (path.x(i) + 0.5) / W, v = (path.y(i) + 0.5) / H;
    // Turned clockwise, the top edge becomes the right one: a point at (0.314, 0.460) is displayed
    // at (0.540, 0.314).
    return quarterTurn ? Truth{1 - v, u} : Truth{u, v};
}

// GoogleTest builds a new fixture for each test, so clips need distinct names just within one
// test.
class MaskTrackerRun : public ::testing::Test {
protected:
    ScratchFolder folder;

    // Sets just the url of the returned frame; a test that needs a trim adds it afterwards.
    Frame write(const std::string& name, const ClipOptions& o) {
        writeSyntheticClip(folder.pathOf(name), o);
        Frame f;
        f.url = folder.urlOf(name);
        return f;
    }

    static LocalMask maskAt(const Truth& t, double radius = 0.07) {
        LocalMask m;
        m.centerX = t.x;
        m.centerY = t.y;
        m.radius = radius;
        m.exposure = 1;
        return m;
    }
};

// The disc moves 1.6 px right per frame and swings 22 px up and down. Over 60 frames its centre
// goes from x = 100 to 194.4, so with its radius of 36 px it stays inside the picture. At frame
// 329 x would be 626, which is why the long clips use a circling path instead.
DiscPath drifting() {
    DiscPath p;
    p.x = [](int i) { return 100 + 1.6 * i; };
    p.y = [](int i) { return 110 + 22 * std::sin(i / 12.0); };
    return p;
}

struct PathCase {
    const char* name;
    DiscPath path;
    bool quarterTurn;
    std::optional<ClipRange> trim;
    // Counted from the start of the clip, also when a trim is set.
    int anchorFrame;
};

TEST_F(MaskTrackerRun, FollowsTheDiscWithinOneProxyPixel) {
    DiscPath growing = drifting();
    // The scale is 0.8 at frame 0 and 1.39 at frame 59. It is exactly the anchor's 1.0 at frame
    // 20, so the expected relative scales run both below and above 1.
    growing.scale = [](int i) { return 0.8 + 0.01 * i; };
    const PathCase cases[] = {
        {"drift", drifting(), false, std::nullopt, 30},
        {"scale change", growing, false, std::nullopt, 20},
        {"quarter turn", drifting(), true, std::nullopt, 30},
        {"trim", drifting(), false, ClipRange{0.5, 1.5}, 30},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClipOptions o = discClip(c.path, 60);
        // The matrix changes how the frame is displayed, not the painted pixels, so the path stays
        // in encoded coordinates and truthAt() does the turn.
        if (c.quarterTurn) o.displayMatrix = TrackTransform::quarterTurns(1);
        Frame frame = write(std::string(c.name) + ".mov", o);
        // The file still holds all 60 frames; the trim narrows the span that the track has to
        // cover.
        frame.trim = c.trim;
        const double anchor = c.anchorFrame / 30.0;
        const LocalMask mask = maskAt(truthAt(c.path, c.anchorFrame, c.quarterTurn));
        const LocalMask tracked = MaskTracker::track(mask, frame, anchor, nullptr);
        ASSERT_TRUE(tracked.track);
        const MaskTrack& t = *tracked.track;
        EXPECT_TRUE(isValid(t));
        EXPECT_FALSE(t.lostBefore);
        EXPECT_FALSE(t.lostAfter);
        EXPECT_NEAR(*t.anchor, anchor, 1e-6);
        EXPECT_EQ(t.start, c.trim ? c.trim->start : 0.0);
        EXPECT_NEAR(t.end, c.trim ? c.trim->end : 2.0, 1e-6);
        const double spanStart = c.trim ? c.trim->start : 0.0, spanEnd = c.trim ? c.trim->end : 2.0;
        // Asks for a sample on nearly every frame, with one to spare at the edges: at least 59
        // over the full 2 s, and 29 over the trimmed second.
        EXPECT_GE(t.samples.size(), static_cast<std::size_t>((spanEnd - spanStart) * 30 - 1));
        // Each sample against the truth, in proxy pixels of the displayed frame.
        const double px = c.quarterTurn ? H : W, py = c.quarterTurn ? W : H;
        double worst = 0;
        for (const MaskKeyframe& k : t.samples) {
            // Rounding rather than truncating keeps a time just below a frame's nominal time, such
            // as 0.99999 s, on frame 30.
            const int i = static_cast<int>(std::lround(k.seconds * 30));
            const Truth truth = truthAt(c.path, i, c.quarterTurn);
            // Samples are fractions, so each axis is multiplied by its own displayed size. One
            // maximum over both axes and all samples is then checked once after the loop.
            worst = std::max({worst, std::abs(k.x - truth.x) * px, std::abs(k.y - truth.y) * py});
            // A sample's scale is relative to the anchor, not to the disc's own size: in the
            // growing case frame 50 expects 1.3 / 1.0 = 1.3, and in the others the ratio is 1.
            EXPECT_NEAR(k.scale, c.path.scale(i) / c.path.scale(c.anchorFrame), 0.04) << "at " << k.seconds;
        }
        EXPECT_LE(worst, 1.0);
        const MaskKeyframe& a = *std::find_if(t.samples.begin(), t.samples.end(),
                                              [&](const MaskKeyframe& k) { return k.seconds == *t.anchor; });
        // The anchor's sample is the mask as it was given, not a measurement, so it is compared
        // exactly.
        EXPECT_EQ(a.x, mask.centerX);
        EXPECT_EQ(a.y, mask.centerY);
        EXPECT_EQ(a.scale, 1);
    }
}

TEST_F(MaskTrackerRun, AnOccludingBoxLosesTheSubjectAfterwardsAndStillReturnsATrack) {
    DiscPath p = drifting();
    // From frame 40 a flat box, reaching 1.6 radii or 57.6 px to each side, moves with the disc
    // and hides it entirely.
    p.coveredFrom = 40;
    const Frame frame = write("covered.mov", discClip(p, 60));
    const LocalMask tracked = MaskTracker::track(maskAt(truthAt(p, 15, false)), frame, 0.5, nullptr);
    ASSERT_TRUE(tracked.track);
    EXPECT_TRUE(tracked.track->lostAfter);
    EXPECT_FALSE(tracked.track->lostBefore);
    // The last sample must fall on frames 31 to 39: none on the box, and the loss not declared
    // long before it.
    EXPECT_LT(tracked.track->samples.back().seconds, 40 / 30.0);
    EXPECT_GT(tracked.track->samples.back().seconds, 30 / 30.0);
}

TEST_F(MaskTrackerRun, AnchorsOnTheFirstAndTheLastFrame) {
    const DiscPath p = drifting();
    const Frame frame = write("ends.mov", discClip(p, 45));
    RunRecord first;
    const LocalMask a = MaskTracker::track(maskAt(truthAt(p, 0, false)), frame, 0, nullptr, CancellationToken::none(), first);
    ASSERT_TRUE(a.track);
    // Nothing lies before the first frame, so the empty backward direction must not count as a
    // lost subject.
    EXPECT_EQ(*a.track->anchor, 0);
    EXPECT_FALSE(a.track->lostBefore);
    EXPECT_FALSE(a.track->lostAfter);
    EXPECT_EQ(a.track->samples.front().seconds, 0);

    // Past the end: the anchor is clamped half a frame before the end, the last frame.
    const LocalMask b = MaskTracker::track(maskAt(truthAt(p, 44, false)), frame, 99, nullptr);
    ASSERT_TRUE(b.track);
    // The 45 frames end at 1.5 s. Half a frame earlier is 1.483 s, which lies in frame 44, shown
    // from 1.467 s; the anchor then takes that frame's own time.
    EXPECT_NEAR(*b.track->anchor, 44 / 30.0, 1e-6);
    EXPECT_EQ(b.track->samples.back().seconds, *b.track->anchor);
    EXPECT_FALSE(b.track->lostAfter);
    EXPECT_FALSE(b.track->lostBefore);
}

// A single frame leaves nothing to follow in either direction, and the run fails instead of
// returning a track with one sample.
TEST_F(MaskTrackerRun, AOneFrameClipLosesTheSubject) {
    const DiscPath p = drifting();
    const Frame frame = write("one.mov", discClip(p, 1));
    EXPECT_EQ(failureText([&] { MaskTracker::track(maskAt(truthAt(p, 0, false)), frame, 0, nullptr); }),
              "Lost the subject. Try a smaller mask on a distinct, well-lit detail.");
}

TEST_F(MaskTrackerRun, ProgressRisesInStepsAndEndsWithOne) {
    DiscPath circling;
    // The centre stays within x 110 to 210 and y 80 to 160, so the disc never leaves the picture
    // however long the clip is.
    circling.x = [](int i) { return 160 + 50 * std::sin(i / 40.0); };
    circling.y = [](int i) { return 120 + 40 * std::cos(i / 55.0); };
    struct Case {
        const char* name;
        DiscPath path;
        int frames, anchorFrame;
    };
    // With the anchor at 1 s the forward read can begin at the clip's start. With it at 9 s the
    // frames before that read's reach come from backward chunks, and progress has to keep rising
    // across both kinds of read.
    const Case cases[] = {
        {"forward read only", drifting(), 60, 30},
        {"with backward chunks", circling, 330, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame frame = write(std::string(c.name) + ".mov", discClip(c.path, c.frames));
        std::vector<double> seen;
        MaskTracker::track(maskAt(truthAt(c.path, c.anchorFrame, false)), frame, c.anchorFrame / 30.0,
                           [&](double f) { seen.push_back(f); });
        // The checks below read the last report but one, so a shorter list must end the test here.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_GE(seen.front(), 0);
        for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
            EXPECT_LE(seen[i], 0.99);
            // The first report has no predecessor. A gap above 0.008 shows that the values
            // strictly rise and that reports are thinned out rather than sent for tiny advances.
            if (i > 0) EXPECT_GT(seen[i] - seen[i - 1], 0.008);
        }
        // The whole clip was read by the last report before the end.
        EXPECT_GE(seen[seen.size() - 2], 0.97);
        EXPECT_EQ(seen.back(), 1);
        // With the check on the last value, this shows that 1 is reported once, at the end, and
        // not earlier as a rounded value.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1.0), 1);
    }
}

TEST_F(MaskTrackerRun, ACancelStopsWithinOneFrame) {
    const DiscPath p = drifting();
    const Frame frame = write("cancel.mov", discClip(p, 60));
    for (const double at : {0.2, 0.6, 0.9}) {
        SCOPED_TRACE(at);
        CancellationToken token;
        RunRecord record;
        std::size_t takenAtCancel = 0;
        auto progress = [&](double f) {
            // The second condition makes this run once. Without it a later report would overwrite
            // the count taken at the moment of cancelling.
            if (f >= at && !token.isCancelled()) {
                token.cancel();
                takenAtCancel = record.takenTimes.size();
            }
        };
        // The callback runs inside this call and reads the record while it is being filled. The
        // record belongs to the test, so its contents can still be read after the exception.
        EXPECT_THROW(MaskTracker::track(maskAt(truthAt(p, 30, false)), frame, 1.0, progress, token, record), Cancelled);
        EXPECT_TRUE(token.isCancelled());
        // One more frame is allowed, for work already under way when the token was cancelled.
        EXPECT_LE(record.takenTimes.size(), takenAtCancel + 1);
    }
}

TEST_F(MaskTrackerRun, ALongClipBuffersAtMostOneChunkAndTakesEveryFrameOnce) {
    DiscPath p;
    p.x = [](int i) { return 160 + 50 * std::sin(i / 40.0); };
    p.y = [](int i) { return 120 + 40 * std::cos(i / 55.0); };
    const int frames = 330;  // 11 s: the forward read starts 4.67 s before the anchor, two chunks go back
    const Frame frame = write("long.mov", discClip(p, frames));
    RunRecord record;
    const LocalMask tracked =
        MaskTracker::track(maskAt(truthAt(p, 270, false)), frame, 9.0, nullptr, CancellationToken::none(), record);
    ASSERT_TRUE(tracked.track);
    EXPECT_FALSE(tracked.track->lostBefore);
    EXPECT_FALSE(tracked.track->lostAfter);
    // The bound is the number of samples that fit in one chunk, plus one for a frame on its edge.
    // At 30 frames a second each second of chunk length allows 30 frames.
    EXPECT_LE(record.mostBuffered, static_cast<std::size_t>(std::ceil(record.chunkLength / record.sampleInterval)) + 1);
    // Keeps the upper bound meaningful: a record that was never filled would pass it with 0.
    EXPECT_GT(record.mostBuffered, 100u);
    std::set<long> frameNumbers;
    // Times become frame numbers before they are compared, so tiny differences between two reads
    // of one frame cannot hide a repeat.
    for (double t : record.takenTimes) frameNumbers.insert(std::lround(t * 30));
    EXPECT_EQ(frameNumbers.size(), record.takenTimes.size());  // no frame twice
    // No repeats and a count equal to the clip's 330 frames together mean that none was missed
    // where two reads meet.
    EXPECT_EQ(record.takenTimes.size(), static_cast<std::size_t>(frames));
    EXPECT_EQ(tracked.track->samples.size(), static_cast<std::size_t>(frames));
}

TEST_F(MaskTrackerRun, ReadsStartOnKeyframesAndTakeEveryFrameOnce) {
    DiscPath p;
    p.x = [](int i) { return 160 + 50 * std::sin(i / 40.0); };
    p.y = [](int i) { return 120 + 40 * std::cos(i / 55.0); };
    const int frames = 330;  // keyframes every 15 frames (0.5 s)
    const Frame frame = write("keyed.mov", discClip(p, frames));
    RunRecord record;
    // From 10 s the forward read reaches back to 5.33 s and starts at the keyframe at
    // 5.5 s; the chunks before it start at the keyframe at 1 s and at the clip's start.
    const LocalMask tracked =
        MaskTracker::track(maskAt(truthAt(p, 300, false)), frame, 10.0, nullptr, CancellationToken::none(), record);
    ASSERT_TRUE(tracked.track);
    // 330 frames with a keyframe every 15 gives 22, at frames 0, 15, and so on up to 315.
    EXPECT_EQ(record.keyframes.size(), 22u);
    // The read begins at the first keyframe inside its reach, not at the one before it: 10 − 4.67
    // = 5.33 s leads to 5.5 s. The frames between the two are left to the chunk before.
    EXPECT_DOUBLE_EQ(record.forwardStart, 5.5);
    // Chunks are recorded in the order they are read, latest first. The three reads share the clip
    // as frames 165 to 329, 30 to 164 and 0 to 29, which add up to 330.
    ASSERT_EQ(record.chunkStarts.size(), 2u);
    EXPECT_DOUBLE_EQ(record.chunkStarts[0], 1.0);
    EXPECT_EQ(record.chunkStarts[1], 0);
    EXPECT_LE(record.mostBuffered, static_cast<std::size_t>(std::ceil(record.chunkLength / record.sampleInterval)) + 1);
    std::set<long> frameNumbers;
    for (double t : record.takenTimes) frameNumbers.insert(std::lround(t * 30));
    EXPECT_EQ(frameNumbers.size(), record.takenTimes.size());
    EXPECT_EQ(record.takenTimes.size(), static_cast<std::size_t>(frames));
    ASSERT_EQ(tracked.track->samples.size(), static_cast<std::size_t>(frames));
    EXPECT_FALSE(tracked.track->lostBefore);
    EXPECT_FALSE(tracked.track->lostAfter);
    double worst = 0;
    for (const MaskKeyframe& k : tracked.track->samples) {
        const Truth truth = truthAt(p, static_cast<int>(std::lround(k.seconds * 30)), false);
        worst = std::max({worst, std::abs(k.x - truth.x) * W, std::abs(k.y - truth.y) * H});
    }
    EXPECT_LE(worst, 1.0);
}

TEST_F(MaskTrackerRun, LosingTheSubjectInAnEarlyChunkEndsTheBackwardDirectionThere) {
    DiscPath p;
    p.x = [](int i) { return 160 + 50 * std::sin(i / 40.0); };
    p.y = [](int i) { return 120 + 40 * std::cos(i / 55.0); };
    p.coveredBefore = 60;  // the first 2 s, inside the chunk from 1 s; the one before it is not needed
    const int frames = 330;
    const Frame frame = write("covered-early.mov", discClip(p, frames));
    RunRecord record;
    const LocalMask tracked =
        MaskTracker::track(maskAt(truthAt(p, 300, false)), frame, 10.0, nullptr, CancellationToken::none(), record);
    ASSERT_TRUE(tracked.track);
    const MaskTrack& t = *tracked.track;
    EXPECT_TRUE(t.lostBefore);
    EXPECT_FALSE(t.lostAfter);
    // The first sample must lie on frames 60 to 65: none under the box, and at most five visible
    // frames given up next to it.
    EXPECT_GE(t.samples.front().seconds, 60 / 30.0);
    EXPECT_LT(t.samples.front().seconds, 66 / 30.0);
    // The track has no gaps: if it begins at frame 60, it holds 330 − 60 = 270 samples up to the
    // last frame.
    EXPECT_EQ(t.samples.size(), static_cast<std::size_t>(frames - std::lround(t.samples.front().seconds * 30)));
    double worst = 0;
    for (const MaskKeyframe& k : t.samples) {
        const Truth truth = truthAt(p, static_cast<int>(std::lround(k.seconds * 30)), false);
        worst = std::max({worst, std::abs(k.x - truth.x) * W, std::abs(k.y - truth.y) * H});
    }
    EXPECT_LE(worst, 1.0);
    std::set<long> frameNumbers;
    // Inside this loop t is a time and hides the track of the same name.
    for (double t : record.takenTimes) frameNumbers.insert(std::lround(t * 30));
    // The count is not compared with 330 here, because a read that ends at the loss need not take
    // the clip's first frames.
    EXPECT_EQ(frameNumbers.size(), record.takenTimes.size());
    EXPECT_LE(record.mostBuffered, static_cast<std::size_t>(std::ceil(record.chunkLength / record.sampleInterval)) + 1);
}

TEST_F(MaskTrackerRun, BadInputGivesItsSentenceAndLeavesTheMaskAsItWas) {
    const DiscPath p = drifting();
    const LocalMask mask = maskAt(truthAt(p, 0, false));
    // A copy to compare with after each failed run.
    const LocalMask before = mask;

    ClipOptions tiny = discClip(p, 10);
    // The paint function still works in the old coordinates, where the disc's left edge is at x =
    // 64, so this picture is plain grey. The expected sentence is nevertheless about the size, not
    // about a lost subject.
    tiny.width = tiny.height = 40;
    const Frame small = write("small.mov", tiny);

    ClipOptions sound = discClip(p, 10);
    sound.audioTracks = 1;
    const Frame silent = write("sound.mov", sound);
    {
        // Turn the video track's handler and sample description into ones no reader
        // knows: the clip keeps its sound and has no video track.
        std::vector<std::uint8_t> bytes = detail::readAll(folder.pathOf("sound.mov"));
        // Each replacement is as long as the text it overwrites, so box sizes and offsets in the
        // file stay valid. Only the first match of each is changed.
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"mhlrvide", "mhlrmeta"}, {"avc1", "zzzz"}}) {
            auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
            // Stops before the copy below would write past the end of the bytes.
            ASSERT_NE(at, bytes.end());
            std::copy(to.begin(), to.end(), at);
        }
        detail::writeAll(folder.pathOf("sound.mov"), bytes);
    }

    ClipOptions cut = discClip(p, 60);
    // Puts the index ahead of the media data, so cutting the file in half removes frames but
    // leaves the clip able to open. The failure then comes from decoding.
    cut.faststart = true;
    const Frame truncated = write("cut.mov", cut);
    std::filesystem::resize_file(folder.pathOf("cut.mov"), std::filesystem::file_size(folder.pathOf("cut.mov")) / 2);

    const Frame good = write("good.mov", discClip(p, 30));
    Frame notClip = good;
    // A copy of the good frame with just its url changed, so the file's kind is the one thing that
    // differs.
    notClip.url = folder.write("notes.txt", "text");

    struct Case {
        const char* name;
        Frame frame;
        double time;
        std::string sentence;
    } cases[] = {
        {"40 × 40", small, 0, "This clip is too small to track."},
        {"no video track", silent, 0, "No readable video track."},
        {"truncated", truncated, 0, MediaErrors::undecodable("cut.mov")},
        {"not a number", good, std::nan(""), "Pause on a video frame to track a mask."},
        {"infinite", good, INFINITY, "Pause on a video frame to track a mask."},
        {"not a clip", notClip, 0, "Pause on a video frame to track a mask."},
    };
    // The broken files are asked for at time 0, which is valid, and the bad times go with a good
    // clip, so each case has a single cause.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureText([&] { MaskTracker::track(mask, c.frame, c.time, nullptr); }), c.sentence);
        EXPECT_EQ(mask, before);
    }
}

TEST_F(MaskTrackerRun, ATrimEndPastTheDurationIsCheckedWithAMargin) {
    const DiscPath p = drifting();
    Frame frame = write("trim.mov", discClip(p, 30));
    const LocalMask mask = maskAt(truthAt(p, 10, false));
    // The clip lasts 30 / 30 = 1 s. An excess of 0.0002 s is refused and one of 0.00005 s is
    // accepted, so the margin lies between the two.
    frame.trim = ClipRange{0, 1.0 + 0.0002};
    EXPECT_EQ(failureText([&] { MaskTracker::track(mask, frame, 0.3, nullptr); }), "Check clip timing.");
    frame.trim = ClipRange{0, 1.0 + 0.00005};
    EXPECT_NO_THROW(MaskTracker::track(mask, frame, 0.3, nullptr));
}

TEST_F(MaskTrackerRun, AMaskWithATrackIsResolvedAtTheAnchor) {
    const DiscPath p = drifting();
    const Frame frame = write("retrack.mov", discClip(p, 40));
    // The mask's own centre is far from the disc; the old track alone leads to it. A run that
    // ignored the old track would start on flat background.
    LocalMask mask = maskAt(Truth{0.1, 0.1});
    MaskTrack old;
    old.start = 0;
    old.end = 40 / 30.0;
    const Truth at = truthAt(p, 20, false);
    // Two equal samples make the position the same at any time between them, so the anchor at 20 /
    // 30 s resolves to exactly this point and scale 2.
    old.samples = {{0, at.x, at.y, 2}, {40 / 30.0, at.x, at.y, 2}};
    mask.radius = 0.035;
    mask.track = old;
    const LocalMask tracked = MaskTracker::track(mask, frame, 20 / 30.0, nullptr);
    EXPECT_EQ(tracked.centerX, at.x);
    EXPECT_EQ(tracked.centerY, at.y);
    // The scale of the old track is folded into the radius: 0.035 × 2 = 0.07. The new track can
    // then start again from scale 1.
    EXPECT_DOUBLE_EQ(tracked.radius, 0.07);
    ASSERT_TRUE(tracked.track);
    EXPECT_NE(*tracked.track, old);
}

}  // namespace
}  // namespace kelmo
