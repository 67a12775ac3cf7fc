// VisualGrade::propose: presets by style and frame, the exposure toward a target key,
// cast correction, the user's amounts, highlight protection, then the strength blend.
#include <algorithm>
#include <cmath>

#include "assist/GradeBlend.h"
#include "assist/VisualGrade.h"

namespace kelmo {
namespace {

// NaN and both infinities become 0, since std::clamp hands a NaN back unchanged; an infinite
// amount thus counts as not asked.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }
double clampAmount(double v) { return std::clamp(finiteOr0(v), -1.0, 1.0); }
double clampFinite(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0; }

}  // namespace

// The steps share D, C, W, Sat, H, L and T, so their order matters: a nonzero user amount replaces
// a preset's contrast, saturation or warmth but adds to the exposure, step 9 needs the finished
// contrast, and steps 11 and 12 use the exposure change it allows.
Grade VisualGrade::propose(const GradeIntent& intent) const {
    using S = GradeIntent::Style;
    const Grade& B = grade;
    const Meter& m = meter;
    const S style = intent.style;
    const double e = clampAmount(intent.exposure), w = clampAmount(intent.warmth), c = clampAmount(intent.contrast),
                 s = clampAmount(intent.saturation), h = clampAmount(intent.highlights), d = clampAmount(intent.shadows),
                 t = clampAmount(intent.tint);

    const bool bright = m.highlightLevel > 0.78;
    const bool flat = m.shadowLevel > 0.025 && m.brightLevel < 0.42;
    const bool people = m.hasPeople;
    const bool rich = m.richColor;

    // 1. Presets.
    std::string look = B.look;
    double mix = B.mix;
    double D = 0, C = 0, W = 0, Sat = 0, H = 0, L = 0, T = 0;
    switch (style) {
        case S::current: break;
        case S::natural:
            look = "Clean", mix = 1.0;
            // A frame can be both flat and bright, and the order of the tests settles it: here it
            // gets 9, while cinematic tests bright first and gives 5.
            C = flat ? 9 : bright ? -4 : 0;
            Sat = rich ? -8 : m.outdoors ? 4 : 0;
            break;
        case S::cinematic:
            if (winterAvailable)
                look = "Winter", mix = people ? 0.19 : 0.26;
            else
                look = "Clean", mix = 1.0;
            D = -0.1;
            C = bright ? 5 : flat ? 17 : 11;
            Sat = rich ? -13 : -7;
            H = -12;
            L = m.shadowLevel < 0.012 ? 6 : -4;
            break;
        case S::golden:
            look = "Honey", mix = people ? 0.16 : 0.26;
            D = 0.08;
            W = m.warmth < -14 ? 4 : 12;
            Sat = rich ? -4 : 5;
            break;
        case S::airy:
            look = "Mist", mix = 0.24;
            D = 0.31, C = -10, H = -10, L = 12;
            break;
        case S::moody:
            if (winterAvailable)
                look = "Winter", mix = 0.18;
            else
                look = "Clean", mix = 1.0;
            D = -0.46;
            C = bright ? 6 : 14;
            W = -5, Sat = -13, H = -18;
            L = m.shadowLevel > 0.02 ? -10 : -3;
            break;
        case S::mono:
            look = "Mono", mix = 1.0;
            C = bright ? -9 : 0;
            H = -14, L = 9;
            break;
    }
    // Nonzero for golden and moody, whose own warmth turns off the automatic warmth fix in step 6
    // unless balance is asked.
    const double presetW = W;

    // 2. Toward a target key.
    if (style != S::current) {
        const double r = m.night ? -3.58 : -2.57, o = m.night ? 0.37 : 0.63;
        // Without night, a key of -4.57 is 2 short of the aim, so D gains 2 * 0.63 = 1.26. A key
        // of minus infinity is skipped below instead of taking the 1.65 limit.
        const double target = (r - m.key) * o;
        if (std::isfinite(target)) D += std::clamp(target, -1.85, 1.65);
    }
    // 3. Exposure amount.
    if (e > 0) {
        // Darkening gathered so far is dropped first, so a request to brighten starts from 0 or
        // above: D = -0.96 with e = 0.5 and a key of -3 gives 0.52.
        D = std::max(D, 0.0);
        D += e * (m.key < -4 ? 1.55 : 1.04);
    } else if (e < 0) {
        D = std::min(D, 0.0);
        D += e * 1.04;
    }
    // 4. Contrast amount; the base's own contrast is kept on top even when none is asked.
    if (c != 0) C = c * (bright ? 31 : 43);
    if (B.contrastAmount) C += *B.contrastAmount;
    // 5. Saturation amount.
    if (s != 0) Sat = s * (s > 0 && (rich || people) ? 26 : 48);

    // 6. Automatic cast correction.
    double warmthFix = 0, tintFix = 0;
    {
        double P = 0, O = 0;
        bool fixWarmth = false, fixTint = false;
        if (intent.balance) {
            P = 0.72, O = 25;
            fixWarmth = fixTint = (w == 0 && t == 0);
        } else if (style != S::current) {
            P = style == S::natural ? 0.35 : 0.21;
            O = people ? 9 : 14;
            fixWarmth = w == 0 && presetW == 0;
            fixTint = t == 0;
        }
        // tanh follows the measured cast with slope P while it is small and levels off at O: with
        // balance, a warmth of 10 gives about 7 and 100 gives about 24.8 instead of 72.
        if (fixWarmth) warmthFix = finiteOr0(O * std::tanh(m.warmth * P / O));
        if (fixTint) tintFix = finiteOr0(O * std::tanh(m.tint * P / O));
    }
    // 7. Warmth amount.
    if (w != 0) {
        W = w * (people ? 23 : 29);
        // A nonzero w has turned off the automatic fix, so a push in the same direction covers at
        // least 0.7 of the measured cast, up to 25. With no people, w = 0.2 gives 5.8, and a
        // measured 20 raises that to 14.
        if (intent.balance && m.warmth * w > 0) {
            if (w > 0)
                W = std::max(W, std::min(0.7 * m.warmth, 25.0));
            else
                W = std::min(W, std::max(0.7 * m.warmth, -25.0));
        }
    }
    // 8. Tint amount.
    if (t != 0) {
        T = t * (people ? 18 : 23);
        if (intent.balance && m.tint * t > 0) {
            if (t > 0)
                T = std::max(T, std::min(0.7 * m.tint, 25.0));
            else
                T = std::min(T, std::max(0.7 * m.tint, -25.0));
        }
    }

    // 9. Highlight protection.
    const bool protect = style != S::current || e > 0;
    double change = D, excess = 0;
    if (protect) {
        // C already includes the base's contrast; taking it out charges the headroom just for what
        // this proposal adds.
        const double added = B.contrastAmount ? C - *B.contrastAmount : C;
        const double k = added >= 0 ? added / 85 : 0;
        // Stops left before the highlights reach 0.94: a level of 0.47 leaves 1, and 17 of added
        // contrast takes off 0.2.
        const double headroom = std::log2(0.94 / std::max(m.highlightLevel, 0.0001)) - k;
        // The most that protection may darken; it is 0 when the user asked for more light, so that
        // request cannot end in a darker frame.
        const double floor = e > 0 ? 0 : m.brightLevel > 0.7 ? -1.2 : m.brightLevel > 0.35 ? -0.52 : -0.18;
        const double limit = std::isfinite(headroom) ? std::max(headroom, floor) : floor;
        change = std::min(D, limit);
        const double E = D - limit;
        // Brightening that was cut off returns as shadow lift in step 12: 0.4 EV lost at a shadow
        // level below 0.05 adds 9.6.
        excess = std::isfinite(E) && E >= 0 ? std::min(E, 1.3) : 0;
    }
    // 10. Exposure.
    const double exposureChange = std::isfinite(change) ? std::clamp(change, -2.3, 2.1) : 0;
    const double exposure = B.exposure + exposureChange;

    // 11. Highlights.
    double highlights = B.highlights;
    if (h != 0) {
        highlights = B.highlights + h * (h > 0 && bright ? 23 : 57);
    } else if (protect) {
        // Works on the highlight level expected after the exposure change, from no pull at 0.65 to
        // -54 at 1.0; a level of 0.8 gives about -23.
        const double R = -54 * std::clamp((m.highlightLevel * std::exp2(exposureChange) - 0.65) / 0.35, 0.0, 1.0);
        // R is an absolute setting, hence the subtraction: a base already at -40 needs nothing
        // more from R = -23, and the 0.0 keeps the base from being raised.
        highlights = B.highlights + std::min({0.0, H, finiteOr0(R) - B.highlights});
    }
    // 12. Shadows.
    double shadows = B.shadows;
    if (d != 0) {
        shadows = B.shadows + d * (d > 0 ? 36 : 28);
    } else if (protect) {
        double lift = L + excess * (m.shadowLevel < 0.05 ? 24 : 10);
        if (m.shadowLevel < 0.018 && exposureChange >= 0 && style != S::moody) lift += 6;
        // The lift stops at a total of 40, so a base of 35 gains at most 5; a base above 40 gets
        // no lift but is not pulled down to 40 either.
        if (std::isfinite(lift)) shadows = B.shadows + std::clamp(lift, -18.0, std::max(0.0, 40 - B.shadows));
    }

    // 13. Assemble.
    Grade proposed = B;
    proposed.look = look;
    proposed.mix = finiteOr0(mix);
    proposed.exposure = clampFinite(exposure, -7, 7);
    proposed.warmth = clampFinite(B.warmth + warmthFix + W, -100, 100);
    proposed.tint = clampFinite(B.tint + tintFix + T, -100, 100);
    proposed.color = clampFinite(B.color + Sat, -100, 100);
    proposed.highlights = clampFinite(highlights, -100, 100);
    proposed.shadows = clampFinite(shadows, -50, 75);
    const double contrast = clampFinite(C, -100, 100);
    proposed.contrastAmount = contrast == 0 ? std::nullopt : std::optional<double>(contrast);

    // 14. Blend by the strength. A base grade carrying a number that is not finite
    // (a damaged project, say) must not carry it into the proposal.
    Grade result = blended(B, proposed, intent.strength);
    for (double* v : {&result.mix, &result.exposure, &result.warmth, &result.tint, &result.shadows,
                      &result.highlights, &result.color})
        *v = finiteOr0(*v);
    if (result.contrastAmount && !std::isfinite(*result.contrastAmount)) result.contrastAmount.reset();
    return result;
}

}  // namespace kelmo
