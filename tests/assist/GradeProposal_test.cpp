// The grade proposal and the strength blend.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "assist/GradeBlend.h"
#include "assist/VisualGrade.h"

namespace kelmo {
namespace {

using S = GradeIntent::Style;

// Sets the four light levels a proposal reads; the other meter values and the base grade keep
// their defaults unless a test sets them.
VisualGrade frame(double key, double shadow, double bright, double highlight) {
    VisualGrade v;
    v.meter.key = key;
    v.meter.shadowLevel = shadow;
    v.meter.brightLevel = bright;
    v.meter.highlightLevel = highlight;
    return v;
}

GradeIntent styled(S style) {
    GradeIntent i;
    i.style = style;
    return i;
}

TEST(Proposal, CurrentWithNothingGivesTheBase) {
    // The base has several unusual values, so any field that an empty intent reset or altered
    // would break the equality.
    VisualGrade v = frame(-2, 0.05, 0.5, 0.9);
    v.grade.look = "Honey";
    v.grade.mix = 0.4;
    v.grade.exposure = 0.3;
    v.grade.contrastAmount = 12;
    v.grade.shadows = 10;
    v.grade.camera = "Sony S-Log3";
    EXPECT_EQ(v.propose(GradeIntent{}), v.grade);
}

TEST(Proposal, ExposureOnADarkFrame) {
    GradeIntent i;
    i.exposure = 1;
    Grade g = frame(-5, 0.05, 0.3, 0.2).propose(i);
    // On this dark frame, key −5, the 1 asked for comes out as 1.55: the step grows with the
    // darkness of the frame.
    EXPECT_NEAR(g.exposure, 1.55, 1e-12);
}

TEST(Proposal, NaturalProtectsHighlights) {
    Grade g = frame(-3.57, 0.08, 0.5, 0.9).propose(styled(S::natural));
    // The key lies 1.0 below the target of −2.57, which calls for a lift of 0.63. Highlights at
    // 0.9 may only rise to 0.94, so about 0.063 is granted.
    EXPECT_NEAR(g.exposure, std::log2(0.94 / 0.9), 1e-9);  // ≈ 0.063
    const double excess = 0.63 - std::log2(0.94 / 0.9);
    // The lift that was refused goes to the shadows instead, at ten per unit: 0.567 × 10 ≈ 5.7.
    EXPECT_NEAR(g.shadows, excess * 10, 1e-9);              // ≈ 5.7
    // Uses the highlight level after the lift, 0.94: (0.94 − 0.65) / 0.35 ≈ 0.83, times −54.
    EXPECT_NEAR(g.highlights, -54 * (0.94 - 0.65) / 0.35, 1e-9);  // ≈ −44.7
    EXPECT_EQ(g.contrastAmount, std::optional<double>(-4));
    EXPECT_EQ(g.look, "Clean");
}

TEST(Proposal, ProtectionNeverFallsBelowTheFloor) {
    Grade g = frame(-2.57, 0.05, 0.8, 3.0).propose(styled(S::natural));
    // Bringing highlights of 3.0 down to 0.94 would take log2(0.94 / 3) ≈ −1.67, so the floor of
    // −1.2 applies.
    EXPECT_NEAR(g.exposure, -1.2, 1e-12);
    GradeIntent brighter;
    brighter.exposure = 0.55;
    // Asking for more light must not darken the picture, even where protection alone would.
    EXPECT_GE(frame(-2.57, 0.05, 0.8, 3.0).propose(brighter).exposure, 0);
}

TEST(Proposal, BalanceFollowsAStrongCast) {
    VisualGrade v = frame(-2.57, 0.05, 0.5, 0.5);
    v.meter.warmth = 40;
    GradeIntent i;
    i.warmth = 0.35;
    i.balance = true;
    // The amount alone, at the 29 per unit used in the next test, would give about 10. With
    // balance set, the cast of 40 takes the result to 25.
    EXPECT_NEAR(v.propose(i).warmth, 25, 1e-12);
}

TEST(Proposal, WarmthAmountReplacesGoldensPreset) {
    VisualGrade v = frame(-2.57, 0.05, 0.5, 0.5);
    v.meter.warmth = 30;  // a blue cast the automatic correction would meet
    GradeIntent i = styled(S::golden);
    i.warmth = -0.55;
    // −0.55 × 29 = −15.95. Neither golden's own warmth nor a correction for the cast is added to
    // it.
    EXPECT_NEAR(v.propose(i).warmth, -0.55 * 29, 1e-12);
}

TEST(Proposal, CinematicWithoutWinterFallsBackToClean) {
    VisualGrade v = frame(-2.57, 0.05, 0.5, 0.5);
    Grade g = v.propose(styled(S::cinematic));
    EXPECT_EQ(g.look, "Clean");
    EXPECT_EQ(g.mix, 1.0);
    // The same frame is used again, so only the availability of the look changes the result:
    // Winter at 0.26 in place of Clean at full mix.
    v.winterAvailable = true;
    EXPECT_EQ(v.propose(styled(S::cinematic)).look, "Winter");
    EXPECT_EQ(v.propose(styled(S::cinematic)).mix, 0.26);
}

// The presets cell by cell, on frames chosen to pick each branch. Exposure target and
// protection are taken out by a frame at the target key with plenty of headroom.
struct PresetCase {
    // The flags and the two levels describe the frame; the fields from look onwards are the grade
    // expected for it.
    S style;
    bool bright, flat, people, rich, outdoors, winter;
    double shadowLevel, meterWarmth;
    const char* look;
    double mix, contrast, warmth, color;
};

TEST(Proposal, PresetTable) {
    // Neighbouring rows show what a flag changes. Golden, for example, warms by 12 on a neutral
    // frame but by only 4 when the meter already reads −20.
    const PresetCase cases[] = {
        {S::natural, false, true, false, false, false, false, 0.03, 0, "Clean", 1.0, 9, 0, 0},
        {S::natural, true, false, false, false, false, false, 0.02, 0, "Clean", 1.0, -4, 0, 0},
        {S::natural, false, false, false, true, false, false, 0.02, 0, "Clean", 1.0, 0, 0, -8},
        {S::natural, false, false, false, false, true, false, 0.02, 0, "Clean", 1.0, 0, 0, 4},
        {S::cinematic, true, false, true, false, false, true, 0.02, 0, "Winter", 0.19, 5, 0, -7},
        {S::cinematic, false, true, false, true, false, true, 0.03, 0, "Winter", 0.26, 17, 0, -13},
        {S::cinematic, false, false, false, false, false, false, 0.02, 0, "Clean", 1.0, 11, 0, -7},
        {S::golden, false, false, true, false, false, false, 0.02, 0, "Honey", 0.16, 0, 12, 5},
        {S::golden, false, false, false, true, false, false, 0.02, -20, "Honey", 0.26, 0, 4, -4},
        {S::airy, false, false, false, false, false, false, 0.02, 0, "Mist", 0.24, -10, 0, 0},
        {S::moody, true, false, false, false, false, true, 0.03, 0, "Winter", 0.18, 6, -5, -13},
        {S::moody, false, false, false, false, false, false, 0.01, 0, "Clean", 1.0, 14, -5, -13},
        {S::mono, true, false, false, false, false, false, 0.02, 0, "Mono", 1.0, -9, 0, 0},
        {S::mono, false, false, false, false, false, false, 0.02, 0, "Mono", 1.0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Flat and bright are not fields of the meter; they follow from its levels. A bright level
        // of 0.3 instead of 0.5 makes the frame flat, and a highlight level of 0.8 instead of 0.5
        // makes it bright.
        VisualGrade v = frame(-2.57, c.shadowLevel, c.flat ? 0.3 : 0.5, c.bright ? 0.8 : 0.5);
        v.meter.hasPeople = c.people;
        v.meter.richColor = c.rich;
        v.meter.outdoors = c.outdoors;
        v.meter.warmth = c.meterWarmth;
        v.winterAvailable = c.winter;
        // The cast correction stays out when the warmth amount or preset is set; with a
        // cast of −20 and golden's preset of 4 it does not run either.
        Grade g = v.propose(styled(c.style));
        // Style, look and mix are printed with a failure, since the loop would otherwise not tell
        // which row it came from.
        SCOPED_TRACE(std::string(rawValue(c.style)) + " " + c.look + " " + std::to_string(c.mix));
        EXPECT_EQ(g.look, c.look);
        EXPECT_DOUBLE_EQ(g.mix, c.mix);
        EXPECT_DOUBLE_EQ(g.contrast(), c.contrast);
        EXPECT_DOUBLE_EQ(g.warmth, c.warmth);
        EXPECT_DOUBLE_EQ(g.color, c.color);
    }
}

TEST(Proposal, BasesContrastStaysWhenNoneIsAsked) {
    VisualGrade v = frame(-2.57, 0.05, 0.5, 0.5);
    v.grade.contrastAmount = 20;
    EXPECT_DOUBLE_EQ(v.propose(styled(S::airy)).contrast(), 10);  // −10 + 20
    GradeIntent more;
    more.contrast = 0.55;
    // The amount is scaled and added to the base: 0.55 × 43 = 23.65, plus 20 gives 43.65.
    EXPECT_DOUBLE_EQ(v.propose(more).contrast(), 0.55 * 43 + 20);
}

TEST(Proposal, NothingNonFiniteLeaves) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Zero is in the list because a ratio to a zero level is infinite. 1e300 is finite itself but
    // overflows when squared or used as a power of two.
    const double values[] = {nan, inf, -inf, 0, 1e300, -1e300};
    for (double bad : values) {
        VisualGrade v = frame(bad, bad, bad, bad);
        v.meter.warmth = bad;
        v.meter.tint = bad;
        v.grade.exposure = bad;
        v.grade.shadows = bad;
        v.grade.contrastAmount = bad;
        for (S style : kGradeIntentStyles) {
            // Strength is varied apart from the bad value, so its own NaN is also tried with
            // otherwise ordinary numbers such as 0.
            for (double strength : {0.0, 0.5, 1.0, nan}) {
                GradeIntent i = styled(style);
                i.exposure = bad;
                i.warmth = bad;
                i.highlights = bad;
                i.balance = true;
                i.strength = strength;
                Grade g = v.propose(i);
                // contrast() is read rather than contrastAmount, which may be absent and has no
                // number to test then.
                for (double x : {g.mix, g.exposure, g.warmth, g.tint, g.shadows, g.highlights, g.color, g.contrast()})
                    EXPECT_TRUE(std::isfinite(x)) << bad << " " << rawValue(style) << " " << strength;
            }
        }
    }
}

Grade look(const char* name, double mix) {
    Grade g;
    g.look = name;
    g.mix = mix;
    return g;
}

struct BlendCase {
    Grade base, target;
    double strength;
    const char* look;
    double mix;
};

TEST(Blend, Looks) {
    // Two different looks are not mixed: the old one fades out by half strength and the new one
    // fades in after it. At 0.25 Honey has 0.26 × 0.5 = 0.13; at 0.75 Winter has 0.18 × 0.5 =
    // 0.09. Clean, or a look at mix 0, counts as no look, so the other one fades over the whole
    // range: Mist at 0.5 is 0.12. Strengths outside 0 to 1 are clamped, but NaN and infinity give
    // the base.
    const BlendCase cases[] = {
        {look("Honey", 0.26), look("Winter", 0.18), 0.5, "Winter", 0},
        {look("Honey", 0.26), look("Winter", 0.18), 0.25, "Honey", 0.13},
        {look("Honey", 0.26), look("Winter", 0.18), 0.75, "Winter", 0.09},
        {look("Honey", 0.2), look("Honey", 0.6), 0.5, "Honey", 0.4},
        {look("Clean", 1), look("Mist", 0.24), 0.5, "Mist", 0.12},
        {look("Mono", 0), look("Mist", 0.24), 0.5, "Mist", 0.12},
        {look("Mono", 0.8), look("Clean", 1), 0.25, "Mono", 0.6},
        {look("Honey", 0.26), look("Winter", 0.18), 0, "Honey", 0.26},
        {look("Honey", 0.26), look("Winter", 0.18), 1, "Winter", 0.18},
        {look("Honey", 0.26), look("Winter", 0.18), 7, "Winter", 0.18},
        {look("Honey", 0.26), look("Winter", 0.18), -1, "Honey", 0.26},
        {look("Honey", 0.26), look("Winter", 0.18), std::numeric_limits<double>::quiet_NaN(), "Honey", 0.26},
        {look("Honey", 0.26), look("Winter", 0.18), std::numeric_limits<double>::infinity(), "Honey", 0.26},
    };
    for (const auto& c : cases) {
        Grade g = blended(c.base, c.target, c.strength);
        EXPECT_EQ(g.look, c.look) << c.strength;
        EXPECT_NEAR(g.mix, c.mix, 1e-12) << c.strength;
    }
}

TEST(Blend, Contrast) {
    Grade none, twenty;
    twenty.contrastAmount = 20;
    // An absent contrast blends as 0, so a quarter of the way to 20 is 5.
    EXPECT_EQ(blended(none, twenty, 0.25).contrastAmount, std::optional<double>(5));
    EXPECT_EQ(blended(twenty, none, 0.5).contrastAmount, std::optional<double>(10));
    EXPECT_EQ(blended(none, none, 0.5).contrastAmount, std::nullopt);
    Grade minus = twenty;
    minus.contrastAmount = -20;
    EXPECT_EQ(blended(minus, twenty, 0.5).contrastAmount, std::nullopt);  // a blended 0 is stored absent
}

TEST(Blend, StrengthsZeroHalfOne) {
    Grade base, target;
    // Most pairs are opposites, so their half-way value is exactly 0 and a field left at either
    // end would stand out.
    base.exposure = 1, base.warmth = -10, base.tint = 4, base.shadows = 20, base.highlights = -30, base.color = 8;
    base.camera = "A";
    base.reduction = 40;
    target.exposure = 2, target.warmth = 10, target.tint = -4, target.shadows = 0, target.highlights = 30;
    target.color = -8;
    target.camera = "B";
    // Only the target has a crop, so the check at half strength shows that it is not taken over
    // early.
    target.crop = Framing{};
    EXPECT_EQ(blended(base, target, 0), base);
    // At full strength the whole target is returned, with camera and crop, which at 0.5 still come
    // from the base.
    EXPECT_EQ(blended(base, target, 1), target);
    Grade half = blended(base, target, 0.5);
    EXPECT_DOUBLE_EQ(half.exposure, 1.5);
    EXPECT_DOUBLE_EQ(half.warmth, 0);
    EXPECT_DOUBLE_EQ(half.tint, 0);
    EXPECT_DOUBLE_EQ(half.shadows, 10);
    EXPECT_DOUBLE_EQ(half.highlights, 0);
    EXPECT_DOUBLE_EQ(half.color, 0);
    EXPECT_EQ(half.camera, base.camera);  // every other field from the base
    EXPECT_EQ(half.reduction, base.reduction);
    EXPECT_EQ(half.crop, base.crop);
}

}  // namespace
}  // namespace kelmo
