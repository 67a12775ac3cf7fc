/*
 * Checks the camera conversions from their titles down to the baked numbers: the strings that
 * identify them, the tone step of the display output, the 65-point lattices and the cache that
 * hands those out. Two helpers read a lattice, one at a grid point and one between points, and the
 * tests compare the readings with fixed values or with results recomputed from decode, the gamut
 * matrix and sdrTone. Tests that bake create their own CameraCubeCache and pass it to cubeData, so
 * a lattice baked in one test is not served in another.
 */
#include "engine/cameras/CameraConversion.h"

#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraGamut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <thread>
#include <unordered_set>
#include <vector>

namespace kelmo {
namespace {

// Grid points per axis. The last index is 64, so index k stands for code k / 64, and a lattice has
// 65³ = 274,625 entries of four floats.
constexpr int kN = 65;
// Without an output profile the conversion goes to the display; with one, the result is log
// footage again.
const CameraTransform kVLogToSdr{CameraProfile::vLog, std::nullopt};

std::array<float, 4> entry(const CubeLattice& lattice, int r, int g, int b) {
    // Red varies fastest, then green, then blue: entry (1, 0, 0) starts at float 4, (0, 1, 0) at
    // 260 and (0, 0, 1) at 16,900. Nothing checks the indices, so they must lie in 0..64.
    const std::size_t at = ((std::size_t(b) * kN + g) * kN + r) * 4;
    return {lattice[at], lattice[at + 1], lattice[at + 2], lattice[at + 3]};
}

// Trilinear lookup of a code triple in 0..1, as a colour-cube filter does.
std::array<double, 3> lookUp(const CubeLattice& lattice, double r, double g, double b) {
    const double pos[3] = {r * (kN - 1), g * (kN - 1), b * (kN - 1)};
    int lo[3];
    double f[3];
    for (int a = 0; a < 3; ++a) {
        // The lower corner stops at 63 so that its upper neighbour still exists. Code 1.0 has
        // position 64, which becomes corner 63 with fraction 1 and so reads point 64 alone.
        lo[a] = std::min(kN - 2, std::max(0, int(std::floor(pos[a]))));
        f[a] = pos[a] - lo[a];
    }
    std::array<double, 3> out{};
    // The bits of corner choose the lower or upper neighbour on each axis: corner 5 is upper red,
    // lower green, upper blue. The eight weights add up to 1.
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const double w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
        const auto e = entry(lattice, lo[0] + dr, lo[1] + dg, lo[2] + db);
        for (int c = 0; c < 3; ++c) out[c] += w * e[c];
    }
    return out;
}

double meanValue(const CubeLattice& lattice) {
    double sum = 0;
    // Alpha is left out of the sum, so the divisor counts three values per entry. An empty lattice
    // would give 0 / 0.
    for (std::size_t i = 0; i < lattice.size(); i += 4) sum += lattice[i] + lattice[i + 1] + lattice[i + 2];
    return sum / (lattice.size() / 4 * 3);
}

TEST(CameraConversionTitles, TitlesAndNames) {
    // V-Log to display has a title outside the "Kelmo camera / input / output" pattern of the
    // others.
    EXPECT_EQ(kVLogToSdr.title(), "Panasonic V-Log → SDR");
    EXPECT_EQ(conversionTitle(CameraProfile::vLog), "Panasonic V-Log → SDR");
    EXPECT_EQ(conversionTitle(CameraProfile::sLog3Cine), "Kelmo camera / sLog3Cine / rec709");
    EXPECT_EQ((CameraTransform{CameraProfile::vLog, CameraProfile::logC3}.title()), "Kelmo camera / vLog / logC3");
    EXPECT_EQ((CameraTransform{CameraProfile::canonLog3BT709, std::nullopt}.shortName()), "C-Log3 BT.709 → Rec.709");
    EXPECT_EQ((CameraTransform{CameraProfile::vLog, CameraProfile::logC4}.displayName()),
              "Panasonic V-Log / V-Gamut → ARRI LogC4 / AWG4");
    EXPECT_EQ((CameraTransform{CameraProfile::dLog, std::nullopt}.displayName()), "DJI D-Log / D-Gamut → Rec.709");
}

TEST(CameraConversionTitles, TableHolds484DistinctTitlesInOrder) {
    const auto& all = builtInCameraTransforms();
    // 484 is 22 × 22: each input has a block of 22 rows, the display output first and then the 21
    // profiles other than itself.
    ASSERT_EQ(all.size(), 484u);
    EXPECT_EQ(all[0], kVLogToSdr);
    EXPECT_EQ(all[1], (CameraTransform{CameraProfile::vLog, CameraProfile::sLog3Cine}));
    // Index 22 opens the second input's block.
    EXPECT_EQ(all[22], (CameraTransform{CameraProfile::sLog3Cine, std::nullopt}));
    EXPECT_EQ(all[23], (CameraTransform{CameraProfile::sLog3Cine, CameraProfile::vLog}));
    EXPECT_EQ(all.back(), (CameraTransform{CameraProfile::dLog, CameraProfile::canonLog3BT709}));

    std::set<std::string> titles;
    std::unordered_set<CameraTransform> transforms;
    for (const auto& t : all) {
        // An empty output differs from every profile, so display conversions pass this check too.
        EXPECT_NE(t.output, std::optional<CameraProfile>(t.input));
        EXPECT_TRUE(titles.insert(t.title()).second) << t.title();
        transforms.insert(t);
        // The title must lead back to the very transform it came from, since it also serves as the
        // key of the built-in cubes.
        EXPECT_EQ(CameraTransform::fromTitle(t.title()), t) << t.title();
    }
    EXPECT_EQ(transforms.size(), 484u);
    EXPECT_EQ(cameraTransformsByTitle().size(), 484u);

    // Titles are matched exactly: a trailing space, other capitals, missing spaces round the slash
    // or an input paired with itself give nothing. Nor is the pattern form of V-Log to display
    // accepted as a second spelling.
    for (const char* other : {"", "Panasonic V-Log", "Panasonic V-Log → SDR ", "Kelmo camera / vLog / rec709",
                              "Kelmo camera / vLog / vLog", "kelmo camera / sLog3 / rec709",
                              "Kelmo camera / sLog3 / Rec709", "Kelmo camera / sLog3/rec709"})
        EXPECT_EQ(CameraTransform::fromTitle(std::string_view(other)), std::nullopt) << other;
    EXPECT_EQ(CameraTransform::fromTitle(std::nullopt), std::nullopt);
}

TEST(CameraConversionTitles, ProfileFromConversionTitle) {
    EXPECT_EQ(cameraProfileFromConversionTitle(conversionTitle(CameraProfile::sLog3)), CameraProfile::sLog3);
    EXPECT_EQ(cameraProfileFromConversionTitle("Panasonic V-Log → SDR"), CameraProfile::vLog);
    // A log-to-log title is valid and names its input, yet yields no profile; only display
    // conversions do.
    EXPECT_EQ(cameraProfileFromConversionTitle(CameraTransform{CameraProfile::sLog3, CameraProfile::vLog}.title()),
              std::nullopt);
    EXPECT_EQ(cameraProfileFromConversionTitle("Winter"), std::nullopt);
    EXPECT_EQ(cameraProfileFromConversionTitle(std::nullopt), std::nullopt);
    for (auto p : allCameraProfiles()) EXPECT_EQ(cameraProfileFromConversionTitle(conversionTitle(p)), p);
}

TEST(CameraConversionTitles, EqualityAndHash) {
    const CameraTransform a{CameraProfile::logC3, std::nullopt}, b{CameraProfile::logC3, std::nullopt};
    const CameraTransform c{CameraProfile::logC3, CameraProfile::vLog};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<CameraTransform>{}(a), std::hash<CameraTransform>{}(b));
    EXPECT_NE(a, c);
    // std::hash does not promise different values for unequal objects. The check shows that the
    // output takes part in the hash, as these two transforms share their input.
    EXPECT_NE(std::hash<CameraTransform>{}(a), std::hash<CameraTransform>{}(c));
}

TEST(CameraConversionCubes, BuiltInCubesCarryTheirTransformAndNoLattice) {
    const auto& cubes = builtInCameraCubes();
    ASSERT_EQ(cubes.size(), 484u);
    for (const auto& [title, cube] : cubes) {
        EXPECT_EQ(cube.dimension, 65);
        // The table describes conversions without baking them. With 4,394,000 bytes per lattice,
        // 484 of them would take about 2.1 GB.
        EXPECT_EQ(cube.data, nullptr);
        ASSERT_TRUE(cube.transform.has_value());
        EXPECT_EQ(cube.transform->title(), title);
    }
}

TEST(CameraConversionTone, SdrTone) {
    struct Case {
        std::array<double, 3> in;
        double out;
    };
    // Equal channels leave the negative-channel pull out of play above zero and show the roll-off
    // alone: 0.46 still comes back unchanged, 1 is already compressed to about 0.80, and 1000 ends
    // at 1.
    for (const Case& c : {Case{{1, 1, 1}, 0.80134510}, Case{{2, 2, 2}, 0.96882186}, Case{{0.3, 0.3, 0.3}, 0.3},
                          Case{{0.46, 0.46, 0.46}, 0.46}, Case{{-0.1, -0.1, -0.1}, 0.0}, Case{{1000, 1000, 1000}, 1.0}}) {
        const auto t = CameraTransform::sdrTone(c.in);
        for (double v : t) EXPECT_NEAR(v, c.out, 5e-9) << c.in[0];
    }
    // No negative channel: unchanged below the roll-off.
    const auto plain = CameraTransform::sdrTone({0.1, 0.3, 0.05});
    EXPECT_DOUBLE_EQ(plain[0], 0.1);
    EXPECT_DOUBLE_EQ(plain[1], 0.3);
    EXPECT_DOUBLE_EQ(plain[2], 0.05);
    // A negative channel is lifted to exactly zero, keeping the luminance; the pull's
    // rounding leaves no residue either side of zero (these colours' would be 4e-19 to
    // 3e-17 above it).
    for (const std::array<double, 3>& in : {std::array<double, 3>{0.3, 0.2, -0.05}, {0.1, 0.05, -0.05},
                                            {0.1, -0.05, 0.25}, {-0.2, 0.35, 0.1}, {0.3, -0.02, 0.15}}) {
        const auto out = CameraTransform::sdrTone(in);
        // The most negative channel is the one that must land on zero; for {0.1, -0.05, 0.25} that
        // is index 1.
        const int lowest = int(std::min_element(in.begin(), in.end()) - in.begin());
        EXPECT_EQ(out[lowest], 0.0) << in[0] << " " << in[1] << " " << in[2];
        // The luminance of {0.3, 0.2, -0.05} is 0.2032 before and after. Clamping blue alone to
        // zero would raise it to 0.2068. The inputs stay below the roll-off, which would change
        // the sum as well.
        EXPECT_NEAR(0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2],
                    0.2126 * in[0] + 0.7152 * in[1] + 0.0722 * in[2], 1e-12);
    }
    EXPECT_GT(CameraTransform::sdrTone({0.3, 0.2, -0.05})[0], CameraTransform::sdrTone({0.3, 0.2, -0.05})[1]);
    // Negative luminance is black even with a positive channel.
    EXPECT_EQ(CameraTransform::sdrTone({0.5, -0.2, 0}), (std::array<double, 3>{0, 0, 0}));
    // The roll-off is monotonic and stays below 1.
    double previous = 0;
    for (double v = 0; v < 20; v += 0.01) {
        const double t = CameraTransform::sdrTone({v, v, v})[0];
        // A flat step passes, a drop fails.
        EXPECT_GE(t, previous);
        EXPECT_LE(t, 1.0);
        previous = t;
    }
}

TEST(CameraConversionCubes, VLogToSdrSampleValues) {
    CameraCubeCache cache;
    const auto lattice = CameraTransform::cubeData(kVLogToSdr, 0, cache);
    ASSERT_EQ(lattice->size(), 274'625u * 4);
    for (int c = 0; c < 3; ++c) {
        // Index 27 is code 27 / 64 = 0.4219, just under the V-Log grey code of 0.4233, so the
        // value lies just under 0.18.
        EXPECT_NEAR(entry(*lattice, 27, 27, 27)[c], 0.17743295, 2e-7);
        EXPECT_NEAR(entry(*lattice, 40, 40, 40)[c], 0.88222674, 2e-7);
        // Code 1 decodes to about 46, so far up the roll-off that the stored float is exactly 1.
        EXPECT_EQ(entry(*lattice, 64, 64, 64)[c], 1.0f);
        EXPECT_EQ(entry(*lattice, 0, 0, 0)[c], 0.0f);  // negative luminance
    }
    // A saturated entry tests the gamut matrix and the lifting of a negative channel together,
    // which the neutral entries above cannot show.
    const auto red = entry(*lattice, 40, 0, 0);
    EXPECT_NEAR(red[0], 0.9149, 1e-4);
    EXPECT_NEAR(red[1], 0.0, 1e-6);
    EXPECT_NEAR(red[2], 0.1069, 1e-4);
}

// Each point of every display lattice, recomputed directly from the curve and
// matrix (not from the per-axis columns), for a few inputs and offsets.
TEST(CameraConversionCubes, DisplayLatticesMatchTheDirectFormula) {
    CameraCubeCache cache;
    for (auto profile : {CameraProfile::vLog, CameraProfile::logC4, CameraProfile::appleLog2,
                         CameraProfile::canonLog3BT709, CameraProfile::blackmagicGen5}) {
        for (double offset : {0.0, 1.5}) {
            const auto lattice = CameraTransform::cubeData({profile, std::nullopt}, offset, cache);
            const auto& m = gamutMatrix(profile).forward;
            const double gain = std::exp2(offset);
            // The strides visit 22 × 13 × 10 = 2,860 points of each lattice.
            for (int b = 0; b < kN; b += 3)
                for (int g = 0; g < kN; g += 5)
                    for (int r = 0; r < kN; r += 7) {
                        auto v = CameraGamut::apply(
                            m, {decode(profile, r / 64.0), decode(profile, g / 64.0), decode(profile, b / 64.0)});
                        // The gain, 2^1.5 ≈ 2.83 for the second offset, belongs in linear light.
                        // It could change places with the matrix, but not with the tone step,
                        // which is not linear.
                        for (double& x : v) x *= gain;
                        const auto expected = CameraTransform::sdrTone(v);
                        const auto got = entry(*lattice, r, g, b);
                        for (int c = 0; c < 3; ++c) {
                            EXPECT_NEAR(got[c], expected[c], 2e-6) << rawName(profile) << " " << r << g << b;
                            EXPECT_GE(got[c], 0.0f);
                            EXPECT_LE(got[c], 1.0f);
                        }
                        EXPECT_EQ(got[3], 1.0f);
                        // Negative luminance demands exact black, which is stricter than the
                        // tolerance above. For {0.5, -0.2, 0} it is 0.1063 − 0.1430 = −0.0367.
                        if (0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2] < 0) {
                            for (int c = 0; c < 3; ++c) EXPECT_EQ(got[c], 0.0f);
                        }
                    }
            // Neutral points below the roll-off keep their linear value.
            for (int k = 0; k < kN; ++k) {
                const double v = gain * decode(profile, k / 64.0);
                // Only the straight part of the tone curve can be compared with decode alone. The
                // matrix is left out here because it keeps neutral colours neutral.
                if (v < 0 || v > 0.46) continue;
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(entry(*lattice, k, k, k)[c], v, 1e-6) << rawName(profile);
            }
        }
    }
}

// A display lattice entry is 0 or a real value, never the residue of terms that
// cancel: V-Log black (code 8/64 decodes to exactly 0) is exactly black, and no
// entry of any display lattice lies between 0 and 1e-12. The terms of an entry are at
// most a few hundred, so their rounding stays below a few ulps of that (6e-14 each);
// the smallest real entry on these grids is near 1e-7.
TEST(CameraConversionCubes, DisplayLatticesHoldNoRoundingResidue) {
    CameraCubeCache cache;
    for (double offset : {0.0, 1.5}) {
        const auto vLog = CameraTransform::cubeData(kVLogToSdr, offset, cache);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(entry(*vLog, 8, 8, 8)[c], 0.0f) << offset;
        for (auto profile : allCameraProfiles()) {
            const auto lattice = CameraTransform::cubeData({profile, std::nullopt}, offset, cache);
            const auto residue =
                std::find_if(lattice->begin(), lattice->end(), [](float v) { return v > 0 && v < 1e-12f; });
            // The message is evaluated only when the check fails, so residue is not dereferenced
            // while it equals end().
            EXPECT_EQ(residue, lattice->end())
                << rawName(profile) << " " << offset << ": " << *residue << " at " << (residue - lattice->begin());
        }
    }
}

TEST(CameraConversionCubes, ExposureOffsetBrightensAndRepeatsExactly) {
    CameraCubeCache cache;
    const CameraTransform t{CameraProfile::sLog3, std::nullopt};
    const auto first = CameraTransform::cubeData(t, 0, cache);
    CameraCubeCache otherCache;
    const auto again = CameraTransform::cubeData(t, 0, otherCache);
    // Two caches give two separate objects, whose contents must still be equal float for float.
    EXPECT_NE(first, again);
    EXPECT_EQ(*first, *again);
    EXPECT_EQ(CameraTransform::cubeData(t, 0, cache), first);  // served from the cache
    const auto brighter = CameraTransform::cubeData(t, 0.5, cache);
    EXPECT_NE(*brighter, *first);
    EXPECT_GT(meanValue(*brighter), meanValue(*first));
    // Half a stop in linear light on a neutral point below the roll-off.
    const double v = decode(CameraProfile::sLog3, 24 / 64.0);
    // Guards the check below: above 0.46 the roll-off would compress the brighter value and the
    // ratio would no longer be √2.
    ASSERT_LT(v * std::sqrt(2.0), 0.46);
    EXPECT_NEAR(entry(*brighter, 24, 24, 24)[0], v * std::sqrt(2.0), 1e-6);
}

TEST(CameraConversionCubes, LogOutputsStayInRangeAndKeepGreyOnTheirGreyCode) {
    struct Case {
        CameraProfile from, to;
        double fromGrey, toGrey;  // published 18 % grey code values
    };
    const Case cases[] = {
        {CameraProfile::vLog, CameraProfile::sLog3, 0.4233, 420.0 / 1023.0},
        {CameraProfile::sLog3, CameraProfile::vLog, 420.0 / 1023.0, 0.4233},
        {CameraProfile::sLog3Cine, CameraProfile::logC3, 420.0 / 1023.0, 0.391},
        {CameraProfile::logC3, CameraProfile::redLog3G10, 0.391, 1.0 / 3.0},
        {CameraProfile::redLog3G10, CameraProfile::canonLog3, 1.0 / 3.0, 0.343},
        {CameraProfile::canonLog3BT709, CameraProfile::logC4, 0.343, 0.2784},
        {CameraProfile::nLog, CameraProfile::fLog, 0.363, 470.0 / 1023.0},
        {CameraProfile::fLog, CameraProfile::davinciIntermediate, 470.0 / 1023.0, 0.336},
        {CameraProfile::logC4, CameraProfile::vLog, 0.2784, 0.4233},
    };
    CameraCubeCache cache;
    for (const auto& c : cases) {
        const auto lattice = CameraTransform::cubeData({c.from, c.to}, 0, cache);
        // Grey codes fall between grid points (0.4233 × 64 = 27.09), so they have to be
        // interpolated. The tolerance leaves room for that and for the rounding of the listed
        // codes.
        const auto grey = lookUp(*lattice, c.fromGrey, c.fromGrey, c.fromGrey);
        for (double v : grey) EXPECT_NEAR(v, c.toGrey, 0.005) << rawName(c.from) << " to " << rawName(c.to);
        for (std::size_t i = 0; i < lattice->size(); ++i) {
            const float v = (*lattice)[i];
            // Written as two comparisons, the check also fails for NaN. ASSERT stops at the first
            // bad value of more than a million floats.
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << rawName(c.from) << " to " << rawName(c.to) << " at " << i;
        }
    }
}

TEST(CameraConversionCache, HoldsAtMostTenLattices) {
    EXPECT_EQ(CameraCubeCache::kCostLimit, 46'137'344u);
    // An entry costs 274,625 × 4 floats × 4 bytes. Ten cost 43,940,000 and fit the limit; an
    // eleventh would make 48,334,000.
    EXPECT_EQ(CameraCubeCache::kEntryCost, 4'394'000u);
    CameraCubeCache cache;
    const CameraTransform t{CameraProfile::dLog, CameraProfile::vLog};
    std::vector<std::shared_ptr<const CubeLattice>> baked;
    // Quarter steps are exact in binary, so recomputing an offset later produces the same key.
    for (int i = 0; i < 12; ++i) {
        baked.push_back(CameraTransform::cubeData(t, i * 0.25, cache));
        EXPECT_LE(cache.count(), 10u);
        EXPECT_LE(cache.totalCost(), CameraCubeCache::kCostLimit);
    }
    EXPECT_EQ(cache.count(), 10u);
    // The latest stay, the oldest left first.
    EXPECT_EQ(cache.find(CameraTransform::cacheKey(t, 11 * 0.25)), baked[11]);
    EXPECT_EQ(cache.find(CameraTransform::cacheKey(t, 0)), nullptr);
    // A lattice already handed out stays valid after it left the cache.
    EXPECT_EQ(baked[0]->size(), 274'625u * 4);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(CameraConversionCache, KeysUseShortestOffsetText) {
    EXPECT_EQ(CameraTransform::cacheKey(kVLogToSdr, 0), "Panasonic V-Log → SDR/0");
    EXPECT_EQ(CameraTransform::cacheKey(kVLogToSdr, 0.5), "Panasonic V-Log → SDR/0.5");
    EXPECT_EQ(CameraTransform::cacheKey({CameraProfile::logC3, std::nullopt}, 0.1),
              "Kelmo camera / logC3 / rec709/0.1");
    // The two offsets are neighbouring but different doubles. A fixed number of decimals would
    // merge their keys and serve one offset the lattice of the other.
    EXPECT_NE(CameraTransform::cacheKey(kVLogToSdr, 0.1), CameraTransform::cacheKey(kVLogToSdr, 0.1 + 1e-16 * 2));
}

TEST(CameraConversionCache, ConcurrentBakesAgree) {
    CameraCubeCache cache;
    const CameraTransform t{CameraProfile::appleLog, CameraProfile::canonLog2};
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::shared_ptr<const CubeLattice>> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = CameraTransform::cubeData(t, -1, cache); });
    for (auto& thread : threads) thread.join();
    // Contents are compared, not pointers, which leaves open whether threads that miss at the same
    // time each bake a lattice. One key still ends as one entry.
    for (const auto& r : results) EXPECT_EQ(*r, *results[0]);
    EXPECT_EQ(cache.count(), 1u);
}

}  // namespace
}  // namespace kelmo
