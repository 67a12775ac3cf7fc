// Proposals for a measured shoot: each shot's look grade, exposure and colour
// pulled toward a target that leans to the reference, natural-style refinements,
// and the Strength blend from the starting grade.
#include "shoot/GradeProposals.h"

#include "assist/GradeBlend.h"
#include "engine/cameras/CameraTransform.h"

#include <algorithm>
#include <cmath>

namespace kelmo::shoot {
namespace {

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }
// NaN and infinity become 0, not one of the bounds; std::clamp alone would let NaN through.
double clampFinite(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0; }

// Stops of room above the brightest highlights before they reach 0.94.
double headroom(double highlight) { return std::log2(0.94 / std::max(highlight, 0.0001)); }

// The value kept at least (or at most) 35 % of the look grade's own change in the
// direction the description asked for.
double directionFloor(double value, double amount, double start, double change) {
    // With a start of 0.2 and a look change of +1 the floor is 0.55, so a positive amount lifts a
    // matched value of 0.3 to 0.55. Matching the group therefore cannot undo most of a change that
    // was asked for.
    const double floor = start + 0.35 * change;
    if (amount > 0) return std::max(value, floor);
    if (amount < 0) return std::min(value, floor);
    return value;
}

// A shot's look grade together with the measurements expected once it is applied. Warmth and tint
// stay empty where the shot has none. The pointer refers into ShootGrade::shots and is used only
// while propose() runs.
struct Proposal {
    const Shot* shot = nullptr;
    Grade grade;
    double exposure = 0;
    std::optional<double> warmth;
    std::optional<double> tint;
};

}  // namespace

// The median of the group, moved 48 % of the way to the reference, with that distance limited
// first. A median of 0, a reference of 2 and a limit of 0.65 give 0.312, so an extreme reference
// cannot drag the whole group along.
double groupTarget(const std::vector<double>& values, std::optional<double> reference, double limit) {
    const double m = median(values);
    if (!reference) return m;
    double d = *reference - m;
    d = std::isfinite(d) ? std::clamp(d, -limit, limit) : 0;
    return m + 0.48 * d;
}

// With two or more analyses each one proposes a grade, and the fields below take the median so
// that one odd frame does not decide them. Everything else, the look included, comes from the
// shot's overall analysis.
Grade lookGrade(const Shot& shot, const GradeIntent& intent) {
    if (shot.analyses.size() < 2) return shot.analysis.propose(intent);
    std::vector<Grade> each;
    for (const VisualGrade& a : shot.analyses) each.push_back(a.propose(intent));
    Grade result = shot.analysis.propose(intent);
    auto medianOf = [&](auto field) {
        std::vector<double> values;
        for (const Grade& g : each) values.push_back(field(g));
        return median(values);
    };
    result.exposure = medianOf([](const Grade& g) { return g.exposure; });
    result.warmth = medianOf([](const Grade& g) { return g.warmth; });
    result.tint = medianOf([](const Grade& g) { return g.tint; });
    result.setContrast(medianOf([](const Grade& g) { return g.contrast(); }));
    result.color = medianOf([](const Grade& g) { return g.color; });
    result.highlights = medianOf([](const Grade& g) { return g.highlights; });
    result.shadows = medianOf([](const Grade& g) { return g.shadows; });
    result.mix = medianOf([](const Grade& g) { return g.mix; });

    const Grade& start = shot.grade;
    double h = headroom(shot.highlight);
    // Added contrast also brightens the highlights, so it uses up room: 17 points cost 0.2 stops.
    if (result.contrast() >= start.contrast()) h -= (result.contrast() - start.contrast()) / 85;
    const double allowed = std::clamp(h, 0.0, shot.varies ? 0.6 : 1.65);
    const double raise = result.exposure - start.exposure;
    if (raise > allowed) {
        result.exposure = start.exposure + allowed;
        // Part of the brightening withheld goes to the shadows instead. A raise of 1.5 with 0.5
        // allowed adds 19, and the lift stops at 36; shadows already above that are not lowered.
        // Shadows that the intent sets itself are left alone.
        if (intent.shadows == 0) result.shadows += std::min(19 * (raise - allowed), std::max(0.0, 36 - result.shadows));
        // Highlights that would still pass 0.75 after the limited raise are brought down to -47,
        // or stay lower if they already are.
        if (intent.highlights == 0 && shot.highlight * std::exp2(allowed) > 0.75)
            result.highlights = std::min(result.highlights, -47.0);
    }
    return result;
}

// Pulls warmth and tint toward the balance that the bright parts of the frames suggest. It applies
// to the natural style only, and leaves alone a channel the intent sets itself.
Grade naturalBalance(Grade grade, const GradeIntent& intent, const Shot& shot) {
    const VisualGrade::Meter& m = shot.analysis.meter;
    if (intent.style != GradeIntent::Style::natural || shot.varies || m.richColor || m.stronglyMixed || intent.balance)
        return grade;
    const std::size_t n = shot.analyses.size();
    auto suggested = [&](auto field) {
        std::vector<double> values;
        for (const VisualGrade& a : shot.analyses)
            if (auto v = field(a.meter)) values.push_back(*v);
        return values;
    };
    if (intent.warmth == 0) {
        auto values = suggested([](const VisualGrade::Meter& fm) { return fm.brightWarmth; });
        // More than half of the frames must suggest a value, three of five for example. With no
        // analyses the test is 0 > 0, so an empty list never reaches the median.
        if (values.size() > n / 2) {
            const double g = clampFinite(0.4 * median(values), -25, 25);
            // Goes 70 % of the way from the look's warmth to the starting warmth plus the
            // suggestion: a look at 20, a start at 0 and a suggestion of 10 give 13.
            grade.warmth = clampFinite(grade.warmth + 0.7 * (shot.grade.warmth + g - grade.warmth), -100, 100);
        }
    }
    if (intent.tint == 0) {
        auto values = suggested([](const VisualGrade::Meter& fm) { return fm.brightTint; });
        if (values.size() > n / 2) {
            const double g = clampFinite(0.4 * median(values), -14, 14);
            grade.tint = clampFinite(grade.tint + 0.65 * (shot.grade.tint + g - grade.tint), -100, 100);
        }
    }
    return grade;
}

// Runs after the group matching in propose(), so the change it works from includes the matched
// exposure. Stills get at most a shadow lift; the remaining steps are for clips.
Grade naturalTone(Grade grade, const GradeIntent& intent, const Shot& shot) {
    if (intent.style != GradeIntent::Style::natural) return grade;
    const Grade& b = shot.grade;
    const double e = shot.exposure;
    const double delta = grade.exposure - b.exposure;
    if (!shot.isClip) {
        // e + delta is the exposure expected after grading. A still that starts at 4.95 or more
        // and is still expected at -4.35 gets shadows of at least 0.5 * 17 + 22 = 30.5, with 43 as
        // the cap.
        if (b.exposure >= 4.95 && e + delta < -3.85 && intent.shadows == 0 && intent.exposure >= 0)
            grade.shadows = std::max(grade.shadows, std::min((-3.85 - e - delta) * 17 + 22, 43.0));
        return grade;
    }
    // Darkening given back where the footage was not dark to begin with.
    if (intent.exposure == 0 && delta < 0 && e > -2.35 && shot.analysis.meter.shadowLevel > 0.045)
        grade.exposure += std::max(0.0, std::min({headroom(shot.highlight) - delta, -0.63 * delta, 0.65}));

    // A camera title that matches no known profile takes neither branch.
    if (b.camera && cameraProfileFromConversionTitle(*b.camera)) {
        if (intent.exposure >= 0 && intent.shadows == 0 && e + delta < -4)
            grade.shadows = std::max(grade.shadows, std::min((-4 - e - delta) * 14 + 12, 36.0));
    } else if (!b.camera) {
        // Flat, unconverted footage: the narrower its tonal range, the more shape.
        std::vector<double> ranges;
        for (const VisualGrade& a : shot.analyses)
            ranges.push_back(std::log2(std::max(a.meter.brightLevel, 0.001) / std::max(a.meter.shadowLevel, 0.001)));
        // 0 for a median range of 4.8 stops or more, 1 for 1.8 or less; 3.3 stops give 0.5.
        const double f = clampFinite((4.8 - median(ranges)) / 3, 0, 1);
        // Only a nearly neutral starting contrast is shaped. At f = 0.5 the result lies at least
        // 33 above the start, and a look that already adds more is kept.
        if (intent.contrast == 0 && b.contrast() > -10 && b.contrast() < 10)
            grade.setContrast(b.contrast() + std::max(grade.contrast() - b.contrast(), 66 * f));
        if (intent.saturation == 0 && !shot.analysis.meter.richColor && b.color > -15 && b.color < 15)
            grade.color += f * (shot.analysis.meter.hasPeople ? 15 : 21);
        if (f > 0.45 && intent.shadows == 0 && b.shadows == 0) grade.shadows = std::min(grade.shadows, -10 * f);
    }
    return grade;
}

// Works in two passes, because the group targets need every shot's proposal before any shot can be
// matched. The first pass builds the look grades and expected measurements; the second matches,
// refines and blends each shot.
std::unordered_map<Url, Grade> ShootGrade::propose(const GradeIntent& intent, double strength, double consistency) const {
    std::unordered_map<Url, Grade> result;
    const double s = clampFinite(strength, 0, 1) * clampFinite(intent.strength, 0, 1);
    // Zero strength returns the starting grades without proposing anything.
    if (s == 0) {
        for (const auto& [url, shot] : shots) result[url] = shot.grade;
        return result;
    }
    const double c = clampFinite(consistency, 0, 1);
    GradeIntent working = intent;
    // Proposals are made at full strength because s already contains the intent's strength and is
    // applied once, in the final blend.
    working.strength = 1;

    std::unordered_map<Url, Proposal> proposals;
    for (const auto& [url, shot] : shots) {
        Proposal p;
        p.shot = &shot;
        p.grade = naturalBalance(lookGrade(shot, working), working, shot);
        p.exposure = shot.exposure + (p.grade.exposure - shot.grade.exposure);
        // The measured warmth is taken to move against the grade: raising the grade by 10 turns a
        // measured 5 into -5. Tint works the same way.
        if (shot.warmth) p.warmth = *shot.warmth - (p.grade.warmth - shot.grade.warmth);
        if (shot.tint) p.tint = *shot.tint - (p.grade.tint - shot.grade.tint);
        proposals.emplace(url, std::move(p));
    }
    // Points into proposals, which must not change from here on. If the reference is not among the
    // shots it stays null, and the targets are plain medians.
    const Proposal* ref = nullptr;
    if (auto it = proposals.find(reference); it != proposals.end()) ref = &it->second;

    std::vector<double> exposures, warmths, tints;
    for (const auto& [url, p] : proposals) {
        exposures.push_back(p.exposure);
        if (p.warmth) warmths.push_back(*p.warmth);
        if (p.tint) tints.push_back(*p.tint);
    }
    const double exposureTarget = groupTarget(exposures, ref ? std::optional(ref->exposure) : std::nullopt, 0.65);
    // The list may be empty; the target is then not used, since each use below requires the shot
    // to have a warmth.
    const double warmthTarget = groupTarget(warmths, ref ? ref->warmth : std::nullopt, 13);
    const double tintTarget = groupTarget(tints, ref ? ref->tint : std::nullopt, 12);

    for (const auto& [url, p] : proposals) {
        const Shot& shot = *p.shot;
        const Grade& g = p.grade;
        const Grade& b = shot.grade;
        Grade m = g;
        if (c > 0 && proposals.size() >= 2) {
            // A shot that varies within itself is matched half as strongly.
            const double w = shot.varies ? c / 2 : c;
            const VisualGrade::Meter& meter = shot.analysis.meter;

            // Night and very dark shots go only a quarter of the way, so they are not lifted to
            // the level of the group.
            const double k = (meter.night || shot.exposure < -4.7) ? 0.25 : 0.74;
            double step = std::clamp(finiteOr0((exposureTarget - p.exposure) * k), -1.05, 1.05);
            if (step > 0) {
                // Room left once the look's own exposure and contrast are counted. It limits
                // brightening only; a step down passes unchanged.
                const double h = headroom(shot.highlight) - (g.exposure - b.exposure) -
                                 std::max(0.0, g.contrast() - b.contrast()) / 85;
                step = h < 0 ? 0 : std::min(step, h);
            }
            double exposure = directionFloor(g.exposure + w * step, working.exposure, b.exposure, g.exposure - b.exposure);
            const double start = clampFinite(b.exposure, -7, 7);
            // Keeps the result within 2.4 stops of the start and inside ±7. The start is clamped
            // first because a start of 10 would otherwise give a lower bound of 7.6 above the
            // upper bound of 7, which std::clamp does not permit.
            exposure = std::clamp(exposure, std::max(start - 2.4, -7.0), std::min(start + 2.4, 7.0));
            m.exposure = finiteOr0(exposure);

            const double limit = meter.hasPeople ? 10 : 16;
            if (p.warmth) {
                // Measurement minus target, the reverse of the exposure step, because raising the
                // grade lowers the measurement.
                const double d = std::clamp(finiteOr0((*p.warmth - warmthTarget) * 0.62), -limit, limit);
                const double v = directionFloor(g.warmth + w * d, working.warmth, b.warmth, g.warmth - b.warmth);
                m.warmth = clampFinite(v, -100, 100);
            }
            if (p.tint) {
                const double d = std::clamp(finiteOr0((*p.tint - tintTarget) * 0.56), -limit, limit);
                const double v = directionFloor(g.tint + w * d, working.tint, b.tint, g.tint - b.tint);
                m.tint = clampFinite(v, -100, 100);
            }
            if (ref) {
                if (working.style == GradeIntent::Style::current) {
                    // Only the look and mix are taken from this blend, so the other fields of
                    // toward do not matter.
                    Grade toward = b;
                    toward.look = ref->grade.look;
                    toward.mix = ref->grade.mix;
                    const Grade blend = blended(shot.analysis.grade, toward, c);
                    m.look = blend.look;
                    m.mix = blend.mix;
                } else if (g.look == ref->grade.look) {
                    // At full consistency the mix covers 55 % of the distance: 0.4 against a
                    // reference of 0.8 becomes 0.62. Shots with a different look keep their own
                    // mix, as the amounts belong to different looks.
                    m.mix = g.mix + (ref->grade.mix - g.mix) * 0.55 * c;
                }
            }
        }
        m = naturalTone(std::move(m), working, shot);
        // Strength comes last, so it scales the look, the matching and the tone refinements
        // together.
        result[url] = blended(shot.analysis.grade, m, s);
    }
    return result;
}

}  // namespace kelmo::shoot
