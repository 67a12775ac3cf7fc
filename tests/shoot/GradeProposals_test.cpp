/*
 * Pins the arithmetic that pulls the photos and clips of a shoot toward a common target and a
 * reference shot. The helpers build shots with chosen readings and analysed grades, measured()
 * gathers them into a ShootGrade, and propose() returns a grade per file to compare with
 * hand-worked values. Under kept() the look step asks for nothing, so what moves a grade beyond
 * its analysed one is the matching itself. The LookGrade, NaturalTone and NaturalBalance tests
 * call those functions directly, on one shot with no group around it. The expected values repeat
 * the weights and limits of the rules, so changing one there means reworking the sums here.
 */
#include "shoot/GradeProposals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Url url(const std::string& name) { return Url::fromFilePath("/shoot/" + name); }

// A measured photo: starting grade, measured exposure and highlight level. Its
// frame analysis ran under the starting grade raised by `raise`, which is how far
// the look grade moves exposure under the intent `kept()`.
Shot photo(double startExposure, double measured, double highlight = 0.2, double raise = 0) {
    Shot s;
    s.grade.exposure = startExposure;
    s.exposure = measured;
    s.highlight = highlight;
    // The raise goes into this copy, so s.grade still holds the value that strength 0 goes back
    // to.
    s.analysis.grade = s.grade;
    s.analysis.grade.exposure += raise;
    s.analysis.meter.shadowLevel = 0.1;
    s.analysis.meter.highlightLevel = highlight;
    // The list takes its copy once the meter is filled. Later edits to s.analysis do not reach it,
    // so a test whose subject reads the list has to copy again.
    s.analyses = {s.analysis};
    return s;
}

Shot withLook(Shot s, const std::string& look, double mix) {
    s.grade.look = look;
    s.grade.mix = mix;
    // Replacing the analysed grade drops any raise given to photo(); the list is then refreshed so
    // that both carry the same look.
    s.analysis.grade = s.grade;
    s.analyses = {s.analysis};
    return s;
}

// Keeps the current look and asks for nothing: the frame proposal is the grade the
// frame was analysed under, so matching works on known grades.
GradeIntent kept() { return GradeIntent{}; }

GradeIntent styled(GradeIntent::Style style) {
    GradeIntent i;
    i.style = style;
    return i;
}

ShootGrade measured(std::vector<std::pair<std::string, Shot>> shots, const std::string& reference) {
    ShootGrade g;
    // The file URL is the key, so a repeated name would leave the last shot in place. The
    // reference is stored apart and need not be one of the shots.
    for (auto& [name, shot] : shots) g.shots[url(name)] = shot;
    g.reference = url(reference);
    return g;
}

}  // namespace

TEST(GroupTarget, LeansTowardTheReferenceByAtMostTheLimit) {
    // The median is −1 and the reference lies 2 EV lower; the gap is cut to 0.65 and weighted by
    // 0.48, so −1 − 0.312 = −1.312.
    EXPECT_NEAR(groupTarget({-1, -1, -1}, -3.0, 0.65), -1.312, 1e-12);
    EXPECT_DOUBLE_EQ(groupTarget({-1, 0, -2}, std::nullopt, 0.65), -1);
    // Here the gap of 0.5 is inside the limit of 13 and counts whole: 2 + 0.24 = 2.24.
    EXPECT_DOUBLE_EQ(groupTarget({2}, 2.5, 13), 2 + 0.48 * 0.5);
    // An empty group gives 0 and a NaN reference gives the plain median, so neither puts a NaN
    // into the target.
    EXPECT_DOUBLE_EQ(groupTarget({}, std::nullopt, 12), 0);
    EXPECT_DOUBLE_EQ(groupTarget({1}, NAN, 12), 1);
}

struct ExposureCase {
    const char* name;
    double startExposure;  // of the shot under test
    double measured;       // its measured exposure
    double highlight;
    // Applied after the 1.05 EV limit: at 0.5 a gap of 3 EV gives 1.05 × 0.5 = 0.525, while
    // halving first would give 1.11, cut to 1.05.
    double consistency;
    double intentExposure;
    double lookRaise;  // the look grade's own exposure change
    double expected;   // matched exposure of the shot under test
};

class ProposalExposure : public ::testing::TestWithParam<ExposureCase> {};

// Two other shots (the reference among them) sit at measured 0 with no change, so
// the target is 0 (or the look raise, which moves every prediction alike).
TEST_P(ProposalExposure, StepWeightHeadroomFloorAndWindow) {
    const ExposureCase& c = GetParam();
    // An exposure amount raises 1.04 EV per unit in the frame proposal; the rest of
    // the look raise comes from the analysed grade.
    const double raise = c.lookRaise - 1.04 * c.intentExposure;
    // The two neighbours are measured at minus the look raise, so their predicted exposure is 0 in
    // each row: with a raise of 1 they read −1 + 1. Being two of three, they also hold the median
    // at 0.
    ShootGrade g = measured({{"ref", photo(0, -c.lookRaise, 0.2, raise)},
                             {"other", photo(0, -c.lookRaise, 0.2, raise)},
                             {"test", photo(c.startExposure, c.measured, c.highlight, raise)}},
                            "ref");
    GradeIntent intent = kept();
    intent.exposure = c.intentExposure;
    const auto result = g.propose(intent, 1, c.consistency);
    EXPECT_NEAR(result.at(url("test")).exposure, c.expected, 1e-9) << c.name;
}

// The window rows fit a range of 2.4 EV around the starting exposure, itself held within ±7. From
// 6.5 the range is 4.1 to 7, so 7.55 falls to 7.0 and 2.55 rises to 4.1; from 8 the centre is 7
// and the lower end 4.6. Where brighter is asked, 1 − 1.05 = −0.05 would darken the shot, so the
// floor of 0.35 × 1 takes over.
INSTANTIATE_TEST_SUITE_P(
    Table, ProposalExposure,
    ::testing::Values(
        // 2 EV under the target, headroom log2(0.94 / 0.47) = 1: min(1.48, 1.05, 1.0).
        ExposureCase{"dark shot limited by headroom", 0, -2, 0.47, 1, 0, 0, 1.0},
        ExposureCase{"dark shot with room", 0, -2, 0.1, 1, 0, 0, 1.05},
        ExposureCase{"no headroom at all", 0, -2, 1.0, 1, 0, 0, 0},
        ExposureCase{"bright shot, no headroom limit, weight 0.5", 0, 3, 5.0, 0.5, 0, 0, -0.525},
        ExposureCase{"small step", 0, -0.5, 0.1, 1, 0, 0, 0.37},
        // Looks raise 1 EV; the shot is far above the target but keeps 35 % of the raise.
        ExposureCase{"brighter asked keeps 0.35 EV", 0, 2, 0.1, 1, 1, 1, 0.35},
        ExposureCase{"window above 6.5 EV", 6.5, -3, 0.01, 1, 0, 0, 7.0},
        ExposureCase{"window below 6.5 EV", 6.5, 0, 0.01, 1, 0, -5, 4.1},
        ExposureCase{"window at 8 EV", 8, 0, 0.01, 1, 0, -5, 4.6},
        ExposureCase{"window at −8 EV", -8, 0, 0.01, 1, 0, 5, -4.6},
        ExposureCase{"consistency 0 keeps the look grade", 0, -2, 0.1, 0, 0, 0.4, 0.4}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The usual weight of 0.74 drops to 0.25, for one shot because of its night flag and for the other
// because of its reading of −4.8. At the usual weight the night shot would move 0.5476 EV instead
// of 0.185.
TEST(Proposals, NightAndVeryDarkShotsStepAQuarter) {
    Shot night = photo(0, -1, 0.01);
    night.analysis.meter.night = true;
    ShootGrade g = measured({{"ref", photo(0, 0)}, {"other", photo(0, 0)}, {"night", night}, {"dark", photo(0, -4.8, 0.01)}},
                         "ref");
    const auto result = g.propose(kept(), 1, 1);
    // Target: median of {0, 0, -1, -4.8} = -0.5, reference 0 → -0.5 + 0.48 × 0.5 = -0.26.
    EXPECT_NEAR(result.at(url("night")).exposure, (-0.26 + 1) * 0.25, 1e-9);
    EXPECT_NEAR(result.at(url("dark")).exposure, 1.05, 1e-9);  // 4.54 × 0.25 = 1.135 → limit
}

TEST(Proposals, StrengthZeroOrNoAmountGivesBackTheStartingGrades) {
    Shot dark = photo(0.5, -3);
    dark.grade.warmth = 7;
    dark.analysis.grade = dark.grade;
    // With the analysed grade 1 EV above the starting one, a result equal to dark.grade shows that
    // the look step was dropped along with the matching.
    dark.analysis.grade.exposure += 1;
    ShootGrade g = measured({{"ref", photo(0, 0)}, {"dark", dark}}, "ref");
    // Negative and NaN amounts count as 0 and must not spread into the grade.
    for (double amount : {0.0, -0.5, double(NAN)}) {
        GradeIntent intent = kept();
        intent.strength = amount;
        const auto result = g.propose(intent, 1, 1);
        EXPECT_EQ(result.at(url("dark")), dark.grade) << amount;
    }
    EXPECT_EQ(g.propose(kept(), 0, 1).at(url("dark")), dark.grade);
    EXPECT_EQ(g.propose(kept(), NAN, 1).at(url("dark")), dark.grade);
}

TEST(Proposals, StrengthBlendsFromTheAnalysedGrade) {
    ShootGrade g = measured({{"ref", photo(0, 0)}, {"dark", photo(0, -2, 0.1)}}, "ref");
    // Two shots: target = -1 + 0.48 × 0.65 = -0.688; step 1.312 × 0.74 = 0.97088.
    const auto half = g.propose(kept(), 0.5, 1);
    // Either amount alone at 0.5 halves the move, from 0.97088 to 0.48544 EV.
    EXPECT_NEAR(half.at(url("dark")).exposure, 0.5 * 0.97088, 1e-9);
    GradeIntent intent = kept();
    intent.strength = 0.5;
    EXPECT_NEAR(g.propose(intent, 1, 1).at(url("dark")).exposure, 0.5 * 0.97088, 1e-9);
}

TEST(Proposals, OneShotOrAMissingReferenceMatchNothingOrThePlainMedian) {
    ShootGrade single = measured({{"dark", photo(0, -2, 0.1)}}, "dark");
    // A lone shot is its own median and reference, so there is no gap to close, although it reads
    // −2: matching aims at the group, not at a fixed level.
    EXPECT_EQ(single.propose(kept(), 1, 1).at(url("dark")).exposure, 0);

    ShootGrade missing = measured({{"a", photo(0, 0, 0.1)}, {"b", photo(0, -1, 0.1)}}, "failed");
    const auto result = missing.propose(kept(), 1, 1);
    EXPECT_NEAR(result.at(url("b")).exposure, 0.5 * 0.74, 1e-9);  // target -0.5
    EXPECT_NEAR(result.at(url("a")).exposure, -0.5 * 0.74, 1e-9);
}

TEST(Proposals, VaryingShotsMoveHalfAsFar) {
    Shot varying = photo(0, -2, 0.01);
    // The halving follows the limit: 2 × 0.74 = 1.48 is cut to 1.05, then halved to 0.525. Halving
    // first would give 0.74.
    varying.varies = true;
    ShootGrade g = measured({{"ref", photo(0, 0)}, {"other", photo(0, 0)}, {"v", varying}}, "ref");
    EXPECT_NEAR(g.propose(kept(), 1, 1).at(url("v")).exposure, 0.525, 1e-9);
}

TEST(Proposals, WarmthPullsTowardTheTargetWithinTheColourLimit) {
    auto warm = [](double w, bool people) {
        Shot s = photo(0, 0);
        s.warmth = w;
        s.analysis.meter.hasPeople = people;
        return s;
    };
    // The correction has the sign of the reading minus the target: 0 against 13.76 gives −8.53. A
    // reading of 40 gives 16.27, which is cut to 16, or to 10 with people in the picture.
    ShootGrade g = measured({{"ref", warm(0, false)}, {"a", warm(0, false)}, {"far", warm(40, false)},
                          {"people", warm(40, true)}, {"none", photo(0, 0)}},
                         "ref");
    // photo() sets no warmth reading, so this shot stays out of the median. Counted as a 0 it
    // would pull the median from 20 down to 0.
    Shot& none = g.shots[url("none")];
    none.grade.warmth = 3;
    none.analysis.grade = none.grade;
    const auto result = g.propose(kept(), 1, 1);
    // Target: median of {0, 0, 40, 40} = 20, reference 0 → 20 − 0.48 × 13 = 13.76.
    EXPECT_NEAR(result.at(url("a")).warmth, (0 - 13.76) * 0.62, 1e-9);
    EXPECT_NEAR(result.at(url("far")).warmth, 16, 1e-9);
    EXPECT_NEAR(result.at(url("people")).warmth, 10, 1e-9);
    EXPECT_EQ(result.at(url("none")).warmth, 3);  // no correction: the look grade's warmth stays
}

TEST(Proposals, CurrentStyleTakesTheReferenceLookByTheBlendRule) {
    ShootGrade g = measured({{"ref", withLook(photo(0, 0), "Honey", 0.9)},
                          {"named", withLook(photo(0, 0), "Mono", 1)},
                          {"clean", withLook(photo(0, 0), "Clean", 1)}},
                         "ref");
    const auto result = g.propose(kept(), 1, 0.8);
    EXPECT_EQ(result.at(url("named")).look, "Honey");
    // The reference strength of 0.9 is scaled by 0.6 for a shot with a named look of its own,
    // giving 0.54, and by the full consistency of 0.8 for a Clean one, giving 0.72.
    EXPECT_NEAR(result.at(url("named")).mix, 0.6 * 0.9, 1e-12);
    EXPECT_EQ(result.at(url("clean")).look, "Honey");
    EXPECT_NEAR(result.at(url("clean")).mix, 0.8 * 0.9, 1e-12);
}

TEST(Proposals, SameLookPullsItsStrengthTowardTheReference) {
    // Cinematic proposes "Winter" at 0.26, or 0.19 with people, when the library has
    // it, else "Clean" at full strength.
    auto framed = [](bool winter, bool people) {
        Shot s = photo(0, 0);
        s.analysis.winterAvailable = winter;
        s.analysis.meter.hasPeople = people;
        s.analyses = {s.analysis};
        return s;
    };
    ShootGrade g = measured({{"ref", framed(true, false)}, {"a", framed(true, true)}, {"b", framed(false, false)}}, "ref");
    const auto result = g.propose(styled(GradeIntent::Style::cinematic), 1, 1);
    EXPECT_EQ(result.at(url("a")).look, "Winter");
    // The gap in strength closes by 0.55: 0.19 + 0.07 × 0.55 = 0.2285.
    EXPECT_NEAR(result.at(url("a")).mix, 0.19 + (0.26 - 0.19) * 0.55, 1e-12);
    EXPECT_EQ(result.at(url("b")).look, "Clean");
    EXPECT_EQ(result.at(url("b")).mix, 1);
}

TEST(Proposals, NothingNotFiniteLeaves) {
    Shot odd = photo(NAN, NAN, NAN);
    odd.warmth = INFINITY;
    odd.tint = NAN;
    ShootGrade g = measured({{"ref", photo(0, 0)}, {"odd", odd}}, "ref");
    // Both grades are checked, because a bad reading could also reach the good shot through the
    // group target.
    for (const auto& [u, grade] : g.propose(kept(), 1, 1)) {
        EXPECT_TRUE(std::isfinite(grade.exposure));
        EXPECT_TRUE(std::isfinite(grade.warmth));
        EXPECT_TRUE(std::isfinite(grade.tint));
    }
}

TEST(LookGrade, ClipTakesMediansAndCapsTheRaise) {
    Shot clip = photo(0, -3, 0.47);  // headroom 1 EV
    clip.isClip = true;
    // photo() has already listed one analysis at 0 EV, which would shift the median from 2 to
    // 1.75.
    clip.analyses.clear();
    for (double e : {1.5, 2.0, 2.5}) {
        VisualGrade a;
        a.grade.exposure = e;  // the proposal per frame under kept()
        a.grade.shadows = 10;
        clip.analyses.push_back(a);
    }
    clip.analysis = clip.analyses[1];
    const Grade g = lookGrade(clip, kept());
    EXPECT_DOUBLE_EQ(g.exposure, 1.0);
    EXPECT_DOUBLE_EQ(g.shadows, 10 + 19 * 1.0);  // raise 2, allowed 1
    EXPECT_DOUBLE_EQ(g.highlights, -47);          // 0.47 × 2 > 0.75

    clip.varies = true;
    // Marked as varying, the same clip is raised by 0.6 EV instead of 1.
    EXPECT_DOUBLE_EQ(lookGrade(clip, kept()).exposure, 0.6);
}

TEST(NaturalTone, VeryDarkPushedPhotoLiftsShadows) {
    const GradeIntent natural = styled(GradeIntent::Style::natural);
    Shot s = photo(5.0, -5, 0.1);
    Grade g = s.grade;
    // The lift is 1.15 × 17 + 22 = 41.55, just under the cap of 43.
    EXPECT_DOUBLE_EQ(naturalTone(g, natural, s).shadows, std::min((-3.85 + 5) * 17 + 22, 43.0));
    EXPECT_DOUBLE_EQ(naturalTone(g, styled(GradeIntent::Style::cinematic), s).shadows, 0);
    // g still holds 5.0, so getting 0 shows that the rule reads the shot's starting exposure, not
    // the grade passed in.
    s.grade.exposure = 4.9;
    EXPECT_DOUBLE_EQ(naturalTone(g, natural, s).shadows, 0);
}

TEST(NaturalTone, FlatClipGetsContrastColourAndDeeperShadows) {
    const GradeIntent natural = styled(GradeIntent::Style::natural);
    Shot s = photo(0, -1, 0.3);
    s.isClip = true;
    s.analysis.meter.brightLevel = 0.4;
    s.analysis.meter.shadowLevel = 0.1;  // 2 stops of range: F = 0.933…
    s.analyses = {s.analysis};
    // The range is log2(0.4 / 0.1) = 2 stops, so the three amounts come to 61.6, 19.6 and −9.33.
    const double f = (4.8 - 2) / 3;
    const Grade g = naturalTone(s.grade, natural, s);
    EXPECT_NEAR(g.contrast(), 66 * f, 1e-9);
    EXPECT_NEAR(g.color, 21 * f, 1e-9);
    EXPECT_NEAR(g.shadows, -10 * f, 1e-9);
}

TEST(NaturalBalance, BrightNeutralsPullWarmth) {
    const GradeIntent natural = styled(GradeIntent::Style::natural);
    Shot s = photo(0, 0);
    s.analysis.meter.brightWarmth = 20;
    s.analyses = {s.analysis};
    Grade g;
    EXPECT_NEAR(naturalBalance(g, natural, s).warmth, 0.7 * 8, 1e-12);
    GradeIntent settled = natural;
    // With balance set in the intent, the same neutrals pull nothing and the warmth stays at 0.
    settled.balance = true;
    EXPECT_EQ(naturalBalance(g, settled, s).warmth, 0);
}

TEST(LookGrade, APhotoTakesTheFrameAnalysisOwnProposal) {
    Shot s = photo(0, -4.2, 0.3);
    s.analysis.meter.key = -4.2;
    s.analysis.meter.brightLevel = 0.2;
    s.analysis.meter.warmth = 12;
    s.analysis.meter.reliable = true;
    s.analyses = {s.analysis};
    for (GradeIntent::Style style : kGradeIntentStyles) {
        const Grade g = lookGrade(s, styled(style));
        EXPECT_EQ(g, s.analysis.propose(styled(style))) << rawValue(style);
        // The current style is left out because it asks for no change, which leaves this photo at
        // 0 EV.
        if (style != GradeIntent::Style::current) EXPECT_GT(g.exposure, 0) << rawValue(style);  // a dark frame
    }
}
