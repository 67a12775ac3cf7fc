// The kernels built once per instruction-set level, run at every level this processor
// has: the transfer curves and powers against double precision, the interleaving
// against plain loops. (The cube lookup's tests are with the cubes.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Kernels.h"

namespace kelmo::pixel {
namespace {

using kernels::Level;

std::vector<Level> runnableLevels() {
    std::vector<Level> levels;
    for (Level l : {Level::v2, Level::v3, Level::v4})
        if (kernels::runs(l)) levels.push_back(l);
    return levels;
}

// Floats over the working range [−1, 16]: every 997th float of [0, 16] with its
// negative where it is at most 1, every float for 20,000 steps on both sides of the
// places where a curve changes piece or the arithmetic is most delicate, and the
// smallest normal floats.
const std::vector<float>& workingRange() {
    static const std::vector<float> values = [] {
        std::vector<float> v;
        auto add = [&](float x) {
            v.push_back(x);
            if (x <= 1) v.push_back(-x);
        };
        const std::uint32_t top = std::bit_cast<std::uint32_t>(16.0f);
        for (std::uint32_t bits = 0; bits <= top; bits += 997) add(std::bit_cast<float>(bits));
        for (float centre : {0.0031306684f, 0.0404482362f, 0.018053968f, 0.0812428582f, 1.0f, 0.0f}) {
            const std::uint32_t c = std::bit_cast<std::uint32_t>(centre);
            for (std::uint32_t d = 0; d < 20000; ++d) {
                if (c >= d) add(std::bit_cast<float>(c - d));
                add(std::bit_cast<float>(c + d));
            }
        }
        add(16.0f);
        return v;
    }();
    return values;
}

// The largest relative error of `got` against `want`, with the input it happened at.
// Inputs below the smallest normal float are left out: the renderer reads them as 0.
// Results below 2^-125 (where the powers stop, a hair above the smallest normal
// float) count by their absolute error, which must stay below 2^-125.
struct Worst {
    double error = 0;
    float at = 0;
};

Worst worstRelative(const std::vector<float>& in, const std::vector<float>& got, double (*want)(double, const void*),
                    const void* context) {
    constexpr double smallest = 2.350988701644575e-38;  // 2^-125
    Worst w;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (std::fabs(in[i]) < std::numeric_limits<float>::min()) continue;
        const double expected = want(double(in[i]), context);
        const double difference = std::fabs(double(got[i]) - expected);
        const double e = std::fabs(expected) >= smallest ? difference / std::fabs(expected)
                         : difference <= smallest   ? 0.0
                                                    : 1.0;
        if (!(e <= w.error)) w = {e, in[i]};
    }
    return w;
}

struct Curve {
    TransferCurve curve;
    const char* name;
};

const std::vector<Curve>& curves() {
    static const std::vector<Curve> c = {{{TransferCurve::Kind::sRGB}, "sRGB"},
                                         {{TransferCurve::Kind::rec709}, "Rec.709"},
                                         {{TransferCurve::Kind::gamma, 2.2}, "gamma 2.2"},
                                         {{TransferCurve::Kind::gamma, 1.8}, "gamma 1.8"},
                                         {{TransferCurve::Kind::gamma, 2.6}, "gamma 2.6"}};
    return c;
}

double encodeReference(double x, const void* c) {
    const double r = static_cast<const TransferCurve*>(c)->encode(std::fabs(x));
    return x < 0 ? -r : r;
}
double decodeReference(double x, const void* c) {
    const double r = static_cast<const TransferCurve*>(c)->decode(std::fabs(x));
    return x < 0 ? -r : r;
}
double powerReference(double x, const void* p) {
    const double r = std::pow(std::fabs(x), *static_cast<const double*>(p));
    return x < 0 ? -r : r;
}

// Every curve encoded and decoded at every level, in one form, against `bound`.
void checkCurves(const std::vector<float>& in, bool precise, double bound) {
    for (Level level : runnableLevels())
        for (const Curve& c : curves()) {
            SCOPED_TRACE(std::string(kernels::levelName(level)) + " " + c.name);
            for (bool encoding : {true, false}) {
                std::vector<float> v = in;
                (encoding ? kernels::at::encode : kernels::at::decode)(level, c.curve, precise, v.data(), v.size());
                const Worst w = worstRelative(in, v, encoding ? encodeReference : decodeReference, &c.curve);
                EXPECT_LE(w.error, bound) << (encoding ? "encoding " : "decoding ") << w.at;
            }
        }
}

// The signed powers of the gamma adjustment at every level, against `bound`.
void checkPowers(const std::vector<float>& in, double bound) {
    for (Level level : runnableLevels())
        for (double power : {0.5, std::exp2(-20 / 170.0), std::exp2(20 / 170.0), 2.0, 2.4}) {
            SCOPED_TRACE(std::string(kernels::levelName(level)) + " power " + std::to_string(power));
            std::vector<float> v = in;
            kernels::at::powSigned(level, v.data(), v.size(), power);
            const Worst w = worstRelative(in, v, powerReference, &power);
            EXPECT_LE(w.error, bound) << w.at;
        }
}

TEST(Kernels, PreciseCurvesAreWithin2e7OfDoublePrecisionAtEveryLevel) { checkCurves(workingRange(), true, 2e-7); }

// The float forms (8- and 16-bit output, the encoding into a lattice) and the powers
// of the gamma adjustment: within 1e-6, a fifteenth of a 16-bit step at white, for
// every value from 2^-100 up (the float power loses a few more bits only on the last
// twenty binades above the smallest normal float).
TEST(Kernels, FloatCurvesAndPowersAreWithin1e6OfDoublePrecisionAtEveryLevel) {
    std::vector<float> in;
    for (float x : workingRange())
        if (!(std::fabs(x) < 0x1p-100f)) in.push_back(x);
    checkCurves(in, false, 1e-6);
    checkPowers(in, 1e-6);
}

// Runs of positive values alone, as most of a picture's registers hold, where the
// kernels spare the sign and the tests for values outside: the same accuracy, from 0
// and the smallest normal float through the whole working range.
TEST(Kernels, FloatCurvesAndPowersKeepTheirAccuracyOnRunsOfPositiveValues) {
    std::vector<float> in;
    for (float x : workingRange())
        if (x >= 0 && !(x > 0 && x < 0x1p-100f)) in.push_back(x);
    for (float x : {std::numeric_limits<float>::min(), 0x1p-55f, 0x1p-56f, 0x1p9f, 0.999f * 0x1p9f})
        in.insert(in.end(), 8, x);
    std::sort(in.begin(), in.end());
    checkCurves(in, false, 1e-6);
    checkPowers(in, 1e-6);
    // Black stays black beside them.
    std::vector<float> black(16, 0.0f);
    black.insert(black.end(), {0.5f, 0.25f, 0.0f, 1.0f, 0.0f, 0.125f, 0.75f, 0.0f});
    for (Level level : runnableLevels()) {
        std::vector<float> v = black;
        kernels::at::powSigned(level, v.data(), v.size(), std::exp2(20 / 170.0));
        for (std::size_t i = 0; i < v.size(); ++i)
            if (black[i] == 0) EXPECT_EQ(v[i], 0.0f) << kernels::levelName(level) << " at " << i;
        v = black;
        kernels::at::decode(level, {TransferCurve::Kind::sRGB}, false, v.data(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            if (black[i] == 0) EXPECT_EQ(v[i], 0.0f) << kernels::levelName(level) << " at " << i;
    }
}

// Past the working range, up to 2^12 and its negative: the float forms keep their
// accuracy where their tables of octaves end and the general power takes over (a run
// of values mixing both sides included).
TEST(Kernels, FloatCurvesAndPowersKeepTheirAccuracyPastTheWorkingRange) {
    std::vector<float> in;
    const std::uint32_t from = std::bit_cast<std::uint32_t>(16.0f), to = std::bit_cast<std::uint32_t>(4096.0f);
    for (std::uint32_t bits = from; bits <= to; bits += 97) {
        in.push_back(std::bit_cast<float>(bits));
        in.push_back(-std::bit_cast<float>(bits));
        in.push_back(std::bit_cast<float>(bits) / 4096);
    }
    checkCurves(in, false, 1e-6);
    checkPowers(in, 1e-6);
}

// Far outside the working range the float powers saturate as float arithmetic does:
// infinity where the result passes the largest float, a value below 2^-125 where it
// falls under the smallest normal one, and the usual accuracy everywhere between (the
// extreme binades included), for powers below and above 1 and for negative powers.
TEST(Kernels, FloatPowersSaturateFarOutsideTheWorkingRange) {
    constexpr double tiny = 2.350988701644575e-38;  // 2^-125
    const std::vector<float> in = {1e30f, 3.4e38f, 2e-38f, 1e-30f, 1e-20f, 1e20f, 7e37f, 1.5e-37f};
    for (Level level : runnableLevels())
        for (double power : {0.25, 0.45, 0.98, 1.1, 2.4, 5.0, -0.5, -2.0}) {
            SCOPED_TRACE(std::string(kernels::levelName(level)) + " power " + std::to_string(power));
            std::vector<float> v = in;
            for (float x : in) v.push_back(-x);
            const std::vector<float> x = v;
            kernels::at::powSigned(level, v.data(), v.size(), power);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const double want = powerReference(x[i], &power);
                if (std::fabs(want) > double(std::numeric_limits<float>::max())) {
                    EXPECT_TRUE(std::isinf(v[i]) && (v[i] < 0) == (want < 0)) << x[i] << " gave " << v[i];
                } else if (std::fabs(want) < tiny) {
                    EXPECT_LE(std::fabs(double(v[i])), tiny) << x[i];
                } else {
                    EXPECT_LE(std::fabs(double(v[i]) - want) / std::fabs(want), 1e-6) << x[i] << " gave " << v[i];
                }
            }
        }
    // The decodings' powers, whose bases never come near 0, the same at the top.
    for (Level level : runnableLevels())
        for (const Curve& c : curves()) {
            SCOPED_TRACE(std::string(kernels::levelName(level)) + " " + c.name);
            std::vector<float> v = {1e15f, -1e15f, 1e20f, 7e37f, -3.4e38f};
            const std::vector<float> x = v;
            kernels::at::decode(level, c.curve, false, v.data(), v.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                const double want = decodeReference(x[i], &c.curve);
                if (std::fabs(want) > double(std::numeric_limits<float>::max()))
                    EXPECT_TRUE(std::isinf(v[i]) && (v[i] < 0) == (want < 0)) << x[i] << " gave " << v[i];
                else
                    EXPECT_LE(std::fabs(double(v[i]) - want) / std::fabs(want), 1e-6) << x[i] << " gave " << v[i];
            }
        }
}

TEST(Kernels, EveryLevelMirrorsNegativeValuesAndAgreesWithTheBaseline) {
    const std::vector<float>& in = workingRange();
    const TransferCurve srgb{TransferCurve::Kind::sRGB};
    std::vector<float> baseline = in;
    kernels::at::encode(Level::v2, srgb, true, baseline.data(), baseline.size());
    for (Level level : runnableLevels()) {
        SCOPED_TRACE(kernels::levelName(level));
        std::vector<float> v = in;
        kernels::at::encode(level, srgb, true, v.data(), v.size());
        for (std::size_t i = 0; i + 1 < in.size(); ++i) {
            // The precise curve rounds the same double result at every level.
            ASSERT_EQ(v[i], baseline[i]) << in[i];
            if (in[i + 1] == -in[i]) ASSERT_EQ(v[i + 1], -v[i]) << in[i];
        }
    }
}

// The highlight-and-shadow curve (Kernels.h) in double precision.
std::array<double, 3> toneCurve(std::array<double, 3> c, const float* gain, double highlight, double shadow) {
    for (int i = 0; i < 3; ++i) c[i] *= gain[i];
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    if (!(y > 0)) return c;
    const double k = highlight <= 1 ? 1.5 * (1 - highlight) : 0.75 * (1 - highlight);
    const double t = std::min(std::sqrt(y), 1.0), u = 1 - t;
    const double factor = 1 + (shadow * u - k * t) * u;
    for (double& v : c) v *= factor * factor;
    return c;
}

TEST(Kernels, HighlightsAndShadowsAtEveryLevelFollowTheCurve) {
    // Colours through black, the toe, middle tones, white and past it, negative
    // luminance and not-a-number, in runs whose length leaves a short block at the end.
    std::vector<std::array<float, 3>> colours;
    for (float v : {0.0f, 1e-6f, 0.01f, 0.04f, 0.18f, 0.5f, 0.81f, 0.999f, 1.0f, 1.2f, 6.0f})
        for (float w : {0.0f, 0.3f, 1.0f}) colours.push_back({v, v * w + 0.02f * w, v * (1 - w)});
    colours.push_back({-0.2f, -0.1f, 0.05f});
    colours.push_back({0.3f, -0.05f, 0.2f});
    colours.push_back({std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.2f});
    const std::size_t n = colours.size();
    ASSERT_NE(n % 8, 0u);
    struct Settings {
        float gain[3];
        float highlight, shadow;
    };
    for (const Settings& s : {Settings{{1, 1, 1}, 0.75f, 0.15f}, Settings{{1.3f, 1.1f, 0.8f}, 0.0f, -1.0f},
                              Settings{{0.5f, 0.5f, 0.5f}, 1.6f, 1.0f}})
        for (Level level : runnableLevels()) {
            SCOPED_TRACE(kernels::levelName(level));
            std::vector<float> r(n), g(n), b(n);
            for (std::size_t i = 0; i < n; ++i) r[i] = colours[i][0], g[i] = colours[i][1], b[i] = colours[i][2];
            kernels::at::highlightShadow(level, r.data(), g.data(), b.data(), n, s.gain, s.highlight, s.shadow);
            for (std::size_t i = 0; i < n; ++i) {
                const std::array<double, 3> want =
                    toneCurve({colours[i][0], colours[i][1], colours[i][2]}, s.gain, s.highlight, s.shadow);
                const float got[3] = {r[i], g[i], b[i]};
                for (int c = 0; c < 3; ++c) {
                    if (std::isnan(want[c])) {
                        EXPECT_TRUE(std::isnan(got[c])) << i;
                        continue;
                    }
                    // Float rounding of the factor, which nearly cancels where the
                    // curve pulls hardest, scaled by the colour it multiplies.
                    const double scaled = std::fabs(double(colours[i][c]) * s.gain[c]);
                    EXPECT_NEAR(got[c], want[c], 1e-6 * scaled + 1e-12)
                        << "colour " << i << " channel " << c << " at " << s.highlight << ", " << s.shadow;
                }
            }
        }
}

TEST(Kernels, InterleavingAtEveryLevelMatchesPlainLoops) {
    // Lengths around the vector widths; outputs 16 bytes past a 32-byte boundary too.
    for (Level level : runnableLevels())
        for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(8),
                              std::size_t(9), std::size_t(31), std::size_t(512)}) {
            SCOPED_TRACE(std::string(kernels::levelName(level)) + " n " + std::to_string(n));
            std::vector<float> rgba(4 * n + 8), rgb(3 * n + 1);
            for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = float(i) * 0.5f - 3;
            for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = float(i) * 0.25f + 1;
            std::vector<float> r(n), g(n), b(n), a(n);
            kernels::at::deinterleave(level, 3, rgb.data(), n, r.data(), g.data(), b.data(), a.data());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(r[i], rgb[3 * i]);
                ASSERT_EQ(g[i], rgb[3 * i + 1]);
                ASSERT_EQ(b[i], rgb[3 * i + 2]);
                ASSERT_EQ(a[i], 1.0f);
            }
            kernels::at::deinterleave(level, 4, rgba.data(), n, r.data(), g.data(), b.data(), a.data());
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(r[i], rgba[4 * i]);
                ASSERT_EQ(g[i], rgba[4 * i + 1]);
                ASSERT_EQ(b[i], rgba[4 * i + 2]);
                ASSERT_EQ(a[i], rgba[4 * i + 3]);
            }
            for (std::size_t skew : {std::size_t(0), std::size_t(4)}) {
                alignas(32) static float out[4 * 512 + 8];
                std::fill(std::begin(out), std::end(out), -1.0f);
                kernels::at::interleaveStreaming(level, r.data(), g.data(), b.data(), a.data(), n, out + skew);
                kernels::storeFence();
                for (std::size_t i = 0; i < 4 * n; ++i) ASSERT_EQ(out[skew + i], rgba[i]) << skew << " " << i;
                ASSERT_EQ(out[skew + 4 * n], -1.0f);
            }
        }
}

}  // namespace
}  // namespace kelmo::pixel
