/*
 * Checks FramingDraft, the editable copy of a grade's crop and masks together with the index of
 * the selected mask. A test opens a draft with FramingDraft::of, changes its fields or calls its
 * methods, and looks at the masks, the selection or the grade that editedGrade builds from them.
 * Many tests run a table of cases, with a fresh draft for each so that no edit carries over.
 */
#include "framing/FramingDraft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

// A NaN is unequal even to itself, so the cases that use it check has_value, hasChanges or the
// resulting mask and never compare two framings.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whatever is not set here keeps the defaults of LocalMask. The track exists only to show that a
// tracked mask is kept even with all three adjustments at 0.
LocalMask adjusting(double exposure, double warmth, double saturation, bool tracked = false) {
    LocalMask mask;
    mask.exposure = exposure;
    mask.warmth = warmth;
    mask.saturation = saturation;
    if (tracked) mask.track = MaskTrack{{{0, 0.5, 0.5, 1}, {1, 0.6, 0.5, 1}}, 0, 2, false, false, 0.0};
    return mask;
}

TEST(FramingDraft, OpensOnTheGradesCropAndMasks) {
    Grade plain;
    FramingDraft empty = FramingDraft::of(plain);
    EXPECT_TRUE(empty.framing.isIdentity());
    EXPECT_TRUE(empty.masks.empty());
    EXPECT_EQ(empty.selected, 0);
    // The selected index is 0 even with no masks, so it means nothing by itself; hasSelection also
    // depends on there being a mask at that index.
    EXPECT_FALSE(empty.hasSelection());
    EXPECT_EQ(empty.editedGrade(), plain);
    EXPECT_FALSE(empty.hasChanges(false));
    // Passing true reports changes even for an untouched draft.
    EXPECT_TRUE(empty.hasChanges(true));

    Grade cropped;
    cropped.crop = Framing{1.5, 2, 3, 0.4, 0.6};
    // The exposure of 1 matters: a mask that adjusts nothing would be left out of editedGrade, and
    // the comparison with the original grade below would fail.
    cropped.masks = std::vector<LocalMask>{adjusting(1, 0, 0)};
    FramingDraft draft = FramingDraft::of(cropped);
    EXPECT_EQ(draft.framing, *cropped.crop);
    EXPECT_EQ(draft.masks, *cropped.masks);
    EXPECT_TRUE(draft.hasSelection());
    EXPECT_EQ(draft.editedGrade(), cropped);
    EXPECT_FALSE(draft.hasChanges(false));
}

TEST(FramingDraft, StoresACropOnlyAwayFromTheIdentity) {
    struct Case {
        Framing framing;
        bool stored;
    };
    const Case cases[] = {
        {{0, 1, 0, 0.5, 0.5}, false},
        {{-0.0, 1, -0.0, 0.5, 0.5}, false},  // −0 equals 0
        {{0, 1.0000001, 0, 0.5, 0.5}, true},
        {{0, 1, 0.001, 0.5, 0.5}, true},
        {{0, 1, 0, 0.5, 0.5000001}, true},
        {{1.5, 1, 0, 0.5, 0.5}, true},
        {{kNaN, 1, 0, 0.5, 0.5}, true},  // a NaN counts as different
    };
    for (const Case& c : cases) {
        FramingDraft draft = FramingDraft::of(Grade{});
        draft.framing = c.framing;
        const Grade edited = draft.editedGrade();
        EXPECT_EQ(edited.crop.has_value(), c.stored) << c.framing.zoom << " " << c.framing.angle;
        // The draft starts from a grade without a crop, so a stored crop is itself the change and
        // both checks share one expected value.
        EXPECT_EQ(draft.hasChanges(false), c.stored);
    }
}

TEST(FramingDraft, LeavesOutMasksThatChangeNothing) {
    struct Case {
        std::vector<LocalMask> masks;
        std::size_t kept;
    };
    const Case cases[] = {
        {{adjusting(0, 0, 0)}, 0},
        {{adjusting(0, 0, 0, true)}, 1},  // a tracked mask stays whatever it adjusts
        {{adjusting(0.5, 0, 0)}, 1},
        {{adjusting(0, -3, 0)}, 1},
        {{adjusting(0, 0, 10)}, 1},
        {{adjusting(0, 0, 0), adjusting(1, 0, 0), adjusting(0, 0, 0), adjusting(0, 2, 0)}, 2},
    };
    for (const Case& c : cases) {
        FramingDraft draft = FramingDraft::of(Grade{});
        draft.masks = c.masks;
        const Grade edited = draft.editedGrade();
        // When no mask is kept, the grade holds no list at all, not an empty one, and so equals a
        // grade that never had masks.
        EXPECT_EQ(edited.masks.has_value(), c.kept > 0);
        if (edited.masks) {
            EXPECT_EQ(edited.masks->size(), c.kept);
            for (const LocalMask& m : *edited.masks) EXPECT_TRUE(isEffective(m));
        }
        // The dropped masks are still a change the user made.
        EXPECT_TRUE(draft.hasChanges(false));
    }
}

TEST(FramingDraft, AddsAMaskSizedForTheCrop) {
    struct Case {
        Framing framing;
        double x, y, width, height;
        double centerX, centerY, radius;
    };
    // The radius is 0.3 of the crop, expressed as a share of the whole picture. Zoom 2 halves the
    // crop, giving 0.3 × 2000 / 4000 = 0.15.
    const Case cases[] = {
        {{}, 0.5, 0.5, 6000, 4000, 0.5, 0.5, 0.3},
        {{0, 2, 0, 0.5, 0.5}, 0.5, 0.5, 6000, 4000, 0.5, 0.5, 0.15},  // crop 3000 × 2000
        {{}, 0.5, 0.5, 0, 0, 0.5, 0.5, 0.01},                           // no picture
        {{}, 0.25, 0.75, 6000, 4000, 0.25, 0.75, 0.3},
        {{}, 1.5, -0.5, 6000, 4000, 1, 0, 0.3},  // the centre stays on the picture
        {{}, kNaN, 0.5, 6000, 4000, 0, 0, 0.3},  // the NaN reaches both coordinates of the map
        {{0, 5, 0, 0.5, 0.5}, 0.5, 0.5, 40, 40, 0.5, 0.5, 0.06},  // crop 8 × 8: 2.4 px of 40
    };
    for (const Case& c : cases) {
        FramingDraft draft = FramingDraft::of(Grade{});
        draft.framing = c.framing;
        // One mask is there beforehand, so the new one lands at index 1 and its selection can be
        // told from the default of 0.
        draft.masks = {adjusting(1, 0, 0)};
        ASSERT_TRUE(draft.addMask(c.x, c.y, c.width, c.height));
        ASSERT_EQ(draft.masks.size(), 2u);
        EXPECT_EQ(draft.selected, 1);
        const LocalMask& m = draft.masks[1];
        EXPECT_NEAR(m.centerX, c.centerX, 1e-9) << c.x << " " << c.width;
        EXPECT_NEAR(m.centerY, c.centerY, 1e-9) << c.y << " " << c.width;
        EXPECT_NEAR(m.radius, c.radius, 1e-9) << c.framing.zoom << " " << c.width;
        EXPECT_EQ(m.feather, 0.65);
        EXPECT_FALSE(m.inverted);
        // A new mask starts with some exposure, so it counts as effective and is not dropped by
        // editedGrade.
        EXPECT_EQ(m.exposure, 0.35);
        EXPECT_EQ(m.warmth, 0);
        EXPECT_EQ(m.saturation, 0);
        EXPECT_FALSE(m.track);
    }
}

TEST(FramingDraft, RefusesTheMaskAfterTheLimit) {
    FramingDraft draft = FramingDraft::of(Grade{});
    for (std::size_t i = 0; i < FramingDraft::kMaskLimit; ++i) ASSERT_TRUE(draft.addMask(0.5, 0.5, 600, 400));
    EXPECT_EQ(draft.masks.size(), 128u);
    // After the loop the last mask is selected. Moving the selection to 3 makes visible any change
    // a refused add might cause.
    draft.selected = 3;
    EXPECT_FALSE(draft.addMask(0.5, 0.5, 600, 400));
    EXPECT_EQ(draft.masks.size(), 128u);
    EXPECT_EQ(draft.selected, 3);
}

TEST(FramingDraft, ChangesOnlyTheSelectedMask) {
    struct Case {
        std::int64_t selected;
        bool replaced;
    };
    // With two masks, 2 is one past the end and −1 is below the start. The index is signed, so
    // both bounds have to be checked before it is used.
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    LocalMask changed = adjusting(-1, 0, 0);
    for (const Case& c : cases) {
        FramingDraft draft = FramingDraft::of(Grade{});
        draft.masks = {adjusting(1, 0, 0), adjusting(2, 0, 0)};
        const auto before = draft.masks;
        draft.selected = c.selected;
        // An empty value leaves the masks alone even when the selection is valid.
        draft.setSelectedMask(std::nullopt);
        EXPECT_EQ(draft.masks, before);
        draft.setSelectedMask(changed);
        if (c.replaced) {
            EXPECT_EQ(draft.masks[std::size_t(c.selected)], changed);
        } else {
            EXPECT_EQ(draft.masks, before);
        }
    }
}

TEST(FramingDraft, DeletingSelectsTheNextOrTheLast) {
    struct Case {
        std::size_t count;
        std::int64_t selected;
        std::size_t left;
        std::int64_t after;
    };
    // Deleting 1 of 3 keeps index 1, now the mask that followed; deleting the last, 2, steps back
    // to 1. Removing the only mask leaves index 0 with an empty list. Index 5 of 2 points at
    // nothing, so neither the masks nor the selection change.
    const Case cases[] = {{3, 0, 2, 0}, {3, 1, 2, 1}, {3, 2, 2, 1}, {1, 0, 0, 0}, {2, 5, 2, 5}};
    for (const Case& c : cases) {
        FramingDraft draft = FramingDraft::of(Grade{});
        for (std::size_t i = 0; i < c.count; ++i) draft.masks.push_back(adjusting(double(i + 1), 0, 0));
        draft.selected = c.selected;
        draft.deleteSelectedMask();
        EXPECT_EQ(draft.masks.size(), c.left);
        EXPECT_EQ(draft.selected, c.after);
    }
}

}  // namespace
}  // namespace kelmo
