#include "platform/pixel/Combiners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "PixelTestSupport.h"
#include "platform/pixel/Node.h"

namespace kelmo::pixel {
namespace {

using testing::imageOf;
using testing::render;

// The temporal mix of one pixel as its definition reads, in plain scalar code: each
// neighbour weighed by amount × clamp(2 − 2·d / threshold, 0, 1), d its largest colour
// difference from the frame, and the sum divided by the sum of the weights.
std::vector<float> mixedByHand(const std::vector<float>& c, const std::vector<float>& p, const std::vector<float>& q,
                               float amount, float threshold, bool useSecond) {
    std::vector<float> out(c.size());
    const float slope = 2 / threshold, second = useSecond ? amount : 0.0f;
    for (std::size_t i = 0; i < c.size(); i += 4) {
        const float d1 = std::max(std::max(std::fabs(p[i] - c[i]), std::fabs(p[i + 1] - c[i + 1])), std::fabs(p[i + 2] - c[i + 2]));
        const float d2 = std::max(std::max(std::fabs(q[i] - c[i]), std::fabs(q[i + 1] - c[i + 1])), std::fabs(q[i + 2] - c[i + 2]));
        const float w1 = amount * std::clamp(2.0f - d1 * slope, 0.0f, 1.0f);
        const float w2 = second * std::clamp(2.0f - d2 * slope, 0.0f, 1.0f);
        const float k = 1 / (1 + w1 + w2);
        for (std::size_t ch = 0; ch < 4; ++ch) out[i + ch] = (c[i + ch] + w1 * p[i + ch] + w2 * q[i + ch]) * k;
    }
    return out;
}

bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

TEST(Combiners, TheTemporalMixIsItsFormulaBitForBit) {
    // Premultiplied frames with partial alpha, neighbours near the frame (on the ramp
    // and past it), and a few values no picture should hold: not numbers, infinities,
    // both zeros. Wider than one run of the renderer, so every vector width and the
    // loop's tail are exercised.
    const int w = 1037, h = 5;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> colour(-0.5f, 2.5f), alpha(0.2f, 1.0f), near(-0.03f, 0.03f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 0.0f, -0.0f};
    std::vector<float> c(4 * std::size_t(w) * h), p(c.size()), q(c.size());
    for (std::size_t i = 0; i < c.size(); i += 4) {
        const float a = alpha(random);
        c[i + 3] = a, p[i + 3] = a, q[i + 3] = alpha(random);
        for (std::size_t ch = 0; ch < 3; ++ch) {
            c[i + ch] = colour(random) * a;
            p[i + ch] = c[i + ch] + near(random);
            q[i + ch] = c[i + ch] + 3 * near(random);
        }
        if (i % 388 == 0) p[i + i % 3] = specials[(i / 388) % 5];
        if (i % 452 == 0) c[i + 2] = specials[(i / 452) % 5];
    }
    for (const bool useSecond : {true, false}) {
        const float amount = 0.7f, threshold = 0.025f;
        const Image mixed = imageOf(c, w, h).combining({imageOf(p, w, h), imageOf(q, w, h)},
                                                       combiners::temporalMix(amount, threshold, useSecond));
        const std::vector<float> got = render(mixed, mixed.extent());
        const std::vector<float> want = mixedByHand(c, p, q, amount, threshold, useSecond);
        ASSERT_EQ(got.size(), want.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differing += !sameBits(got[i], want[i]);
        EXPECT_EQ(differing, 0u) << (useSecond ? "two neighbours" : "one neighbour");
    }
}

TEST(Combiners, TheTemporalMixKeepsOpacity) {
    const Image solid = imageOf(testing::noise(6, 4, false), 6, 4).settingAlphaOne({0, 0, 6, 4});
    const Image mixed = solid.combining({solid, solid}, combiners::temporalMix(1, 0.047f, true));
    EXPECT_TRUE(mixed.node()->opaque());
}

}  // namespace
}  // namespace kelmo::pixel
