/*
 * Checks that trimToBeats shortens cuts so that the joins between them fall on nearby beats. Each
 * case builds a draft from 25 and 30 fps media, trims it and compares the returned count, the cut
 * lengths and the undo stack. Beats are timeline positions, so trimming one cut moves the ends of
 * the cuts after it, and the work has to go from the front.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::cutOf;
using test::draftOf;

std::vector<double> lengthsOf(const TimelineDraft& draft) {
    std::vector<double> lengths;
    for (const TimelineCut& cut : draft.cuts) lengths.push_back(cut.end - cut.start);
    return lengths;
}

TEST(TimelineBeats, CutsEndOnNearbyBeats) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double f25 = clipMedia("a.mov", 60, 25).frameDuration;
    // Lengths are compared exactly, so expected values are whole frames times the frame duration.
    // For 1.25 s at 30 fps that is 37.5 frames, rounded to 38.
    const double f30 = clipMedia("b.mov", 60, 30).frameDuration;
    const struct {
        const char* name;
        std::vector<TimelineCut> cuts;
        std::vector<double> beats;
        int count;
        std::vector<double> firstLengths;  // of the first cuts, compared in order
    } cases[] = {
        {"three 4 s cuts", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {3.6, 7.2}, 2,
         {std::round((4 - (4 - 3.6)) / f25) * f25, std::round((4 - (3.6 + 4 - 7.2)) / f25) * f25, 4}},
        {"unsorted", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {7.2, 3.6, 7.2}, 2,
         {std::round((4 - (4 - 3.6)) / f25) * f25, std::round((4 - (3.6 + 4 - 7.2)) / f25) * f25, 4}},
        {"a single cut", {cutOf("a.mov", 0, 4)}, {3.6}, 0, {4}},
        {"no usable beats", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {-1, inf, nan, -inf}, 0, {4, 4}},
        {"0.7 s before the end", {cutOf("b.mov", 0, 10), cutOf("b.mov", 0, 2)}, {9.3}, 0, {10}},
        {"0.5 s before the end", {cutOf("b.mov", 0, 10), cutOf("b.mov", 0, 2)}, {9.5}, 1,
         {std::round((10 - (10 - 9.5)) / f30) * f30}},
        {"a quarter of 1.6 s", {cutOf("b.mov", 0, 1.6), cutOf("b.mov", 0, 2)}, {1.1}, 0, {1.6}},
        {"1.25 on 1.6 s", {cutOf("b.mov", 0, 1.6), cutOf("b.mov", 0, 2)}, {1.25}, 1, {38 * f30}},
        {"within half a frame before", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {4 - 0.4 * f25}, 0, {4}},
        {"within half a frame after", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {4 + 0.4 * f25}, 0, {4}},
        {"never the last cut", {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)}, {7.8}, 0, {4, 4}},
        {"a cut without media keeps its place", {cutOf("gone.mov", 0, 4), cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)},
         {3.8, 7.8}, 1, {4, std::round((4 - 0.2) / f25) * f25, 4}},
    };
    // In the first case the first cut shrinks from 4 to 3.6 s, so the second now ends at 7.6 and
    // the beat at 7.2 shortens it to 3.6 too. A beat may lie 0.5 s before the end of a long cut
    // but not 0.7 s; for the 1.6 s cut, 0.35 s is accepted and 0.5 s is not.
    for (const auto& c : cases) {
        TimelineDraft draft = draftOf({clipMedia("a.mov", 60, 25), clipMedia("b.mov", 60, 30)}, c.cuts);
        EXPECT_EQ(draft.trimToBeats(c.beats, 1.5), c.count) << c.name;
        const auto lengths = lengthsOf(draft);
        ASSERT_GE(lengths.size(), c.firstLengths.size()) << c.name;
        for (std::size_t i = 0; i < c.firstLengths.size(); ++i) EXPECT_EQ(lengths[i], c.firstLengths[i]) << c.name << i;
        // All trims of one call share one undo step, and a call that trims nothing adds none.
        EXPECT_EQ(draft.undo.size(), c.count > 0 ? 1u : 0u) << c.name;
    }
    EXPECT_NEAR(38 * f30, 1.2666666, 1e-6);
}

TEST(TimelineBeats, OneUndoStepAndFadesScaled) {
    TimelineCut faded = cutOf("a.mov", 0, 4);
    // Two fades of 2 s fill the 4 s cut. After trimming to q, about 3.6 s, each shrinks in
    // proportion to q / 2.
    faded.sound = TimelineLevel{1, 2, 2};
    TimelineDraft draft = draftOf({clipMedia("a.mov", 60, 25)}, {faded, cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 4)});
    const auto before = draft.cuts;
    ASSERT_EQ(draft.trimToBeats({3.6, 7.2}, 2.5), 2);
    const double q = draft.cuts[0].end;
    EXPECT_EQ(draft.cuts[0].sound, fittedLevel({1, 2, 2}, q));
    EXPECT_NEAR(draft.cuts[0].sound->fadeIn, q / 2, 1e-12);
    EXPECT_EQ(draft.starts[1], q);
    // Undo hands back the 2.5 given to trimToBeats, and one step restores both trimmed cuts with
    // their fades.
    EXPECT_EQ(draft.undoRedo(true, 0), 2.5);
    EXPECT_EQ(draft.cuts, before);
}

}  // namespace
}  // namespace kelmo
