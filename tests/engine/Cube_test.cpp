/*
 * Tests colour cubes from file to pixel. The lookup loops are compared with a slow
 * double-precision reference on scrambled lattices. The loaders are fed files written into a
 * temporary folder, and refusals are compared with the reader's own message constants. The shipped
 * Winter look is then judged by the colours at chosen lattice points. Throughout, a lattice holds
 * four floats per entry, with red running fastest and blue slowest.
 */
#include "engine/Cube.h"

#include "engine/CubeLookup.h"
#include "engine/CubeReader.h"
#include "platform/core/Problem.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace kelmo {
namespace {

// A lattice that is no simple function of its coordinates, so a wrong corner or a
// swapped axis shows.
std::shared_ptr<CubeLattice> scrambledLattice(int n, unsigned seed) {
    auto lattice = std::make_shared<CubeLattice>(Cube::entryCount(n) * 4);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.2f, 1.2f);
    // Each fourth float is alpha and stays 1. The colours run from -0.2 to 1.2, so a lookup that
    // clamps its output to 0–1 would not match.
    for (std::size_t i = 0; i < lattice->size(); ++i) (*lattice)[i] = (i % 4 == 3) ? 1.0f : value(random);
    return lattice;
}

// Trilinear interpolation in double precision, written from the definition.
std::array<double, 3> referenceLookup(const CubeLattice& lattice, int n, std::array<float, 3> rgb) {
    double fraction[3];
    int cell[3];
    for (int c = 0; c < 3; ++c) {
        // Defines the handling of odd input: NaN counts as 0, and everything else, infinities
        // included, is clamped to 0–1.
        double v = std::isnan(rgb[c]) ? 0.0 : std::clamp(double(rgb[c]), 0.0, 1.0);
        v *= n - 1;
        // The cell stops at n - 2 so that its upper corner is still in the lattice. With n = 5,
        // input 1 scales to 4; the cell becomes 3 and the fraction 1, which puts all the weight on
        // the last point.
        cell[c] = std::min(int(std::floor(v)), n - 2);
        fraction[c] = v - cell[c];
    }
    std::array<double, 3> out{};
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of corner choose the low or high side per channel: corner 5 is high red,
        // low green and high blue.
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const double weight = (dr ? fraction[0] : 1 - fraction[0]) * (dg ? fraction[1] : 1 - fraction[1]) *
                              (db ? fraction[2] : 1 - fraction[2]);
        const std::size_t entry =
            (std::size_t(cell[2] + db) * n + (cell[1] + dg)) * n + (cell[0] + dr);
        for (int c = 0; c < 3; ++c) out[c] += weight * lattice[entry * 4 + c];
    }
    return out;
}

TEST(CubeLookup, MatchesTrilinearReferenceInsideAndOutsideTheDomain) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int n : {2, 3, 17, 33, 65}) {
        SCOPED_TRACE(n);
        // Seeds derive from n, so a failure repeats with the same numbers on the next run.
        const auto lattice = scrambledLattice(n, 7u + n);
        std::mt19937 random(n);
        std::uniform_real_distribution<float> value(-0.3f, 1.3f);
        // Odd count: full blocks and a padded tail.
        std::vector<std::array<float, 3>> inputs;
        for (int i = 0; i < 1001; ++i) inputs.push_back({value(random), value(random), value(random)});
        // Edges of the domain, exact lattice points, values that are not numbers.
        const float edges[] = {0.0f, 1.0f, -0.0f, 0.5f, 1.0f / (n - 1), nan, inf, -inf, 1.0000001f, 0.99999994f};
        // The 10 × 10 pairs bring the count to 1,101, still odd. The third channel steps through
        // the list by 7, which shares no factor with 10, so each value of a meets all ten edge
        // values in blue.
        for (float a : edges)
            for (float c : edges) inputs.push_back({a, c, edges[(inputs.size() * 7) % std::size(edges)]});

        // The loop chosen for this processor and the baseline loop.
        for (auto lookup : {&cubeLookup, &detail::cubeLookupBaseline}) {
            // The lookup writes its results over its input, so the planes are filled afresh for
            // each loop under test.
            std::vector<float> r, g, b;
            for (const auto& in : inputs) r.push_back(in[0]), g.push_back(in[1]), b.push_back(in[2]);
            lookup(lattice->data(), n, r.data(), g.data(), b.data(), inputs.size());
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const auto expected = referenceLookup(*lattice, n, inputs[i]);
                // The tolerance leaves room for float rounding against the double reference.
                ASSERT_NEAR(r[i], expected[0], 2e-6) << i;
                ASSERT_NEAR(g[i], expected[1], 2e-6) << i;
                ASSERT_NEAR(b[i], expected[2], 2e-6) << i;
            }
        }
    }
}

TEST(CubeLookup, LatticePointsGiveTheirEntriesExactlyAndAlphaPasses) {
    // With 5 points the coordinates are quarters, which a float holds exactly, so no interpolation
    // error blurs the comparison.
    constexpr int n = 5;
    const auto lattice = scrambledLattice(n, 3);
    auto op = std::make_shared<CubeLookupOp>(lattice, n);
    std::vector<float> r, g, b, a;
    for (int bi = 0; bi < n; ++bi)
        for (int gi = 0; gi < n; ++gi)
            for (int ri = 0; ri < n; ++ri) {
                // Blue is the outermost loop and red the innermost, so pixel e corresponds to
                // lattice entry e.
                r.push_back(ri / float(n - 1));
                g.push_back(gi / float(n - 1));
                b.push_back(bi / float(n - 1));
                a.push_back(0.25f);
            }
    op->apply({r.data(), g.data(), b.data(), a.data(), r.size()});
    for (std::size_t e = 0; e < r.size(); ++e) {
        EXPECT_FLOAT_EQ(r[e], (*lattice)[e * 4 + 0]) << e;
        EXPECT_FLOAT_EQ(g[e], (*lattice)[e * 4 + 1]) << e;
        EXPECT_FLOAT_EQ(b[e], (*lattice)[e * 4 + 2]) << e;
        EXPECT_EQ(a[e], 0.25f);
    }
}

// A private folder for the files a test writes.
class CubeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelmo-cube-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds
        // the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    static Url urlOf(const std::string& path) { return Url::fromFilePath(path); }

    std::string folder_;
};

// Returns the message with which the action was refused, or an empty string if it went through.
// Exceptions other than Problem are not caught and fail the test.
std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const Problem& problem) {
        return problem.message().value_or("(no message)");
    }
}

// Writes a table in file order with blue inverted, so it is not the identity. Passing a row count
// other than n³ makes a table that contradicts its header.
std::string cubeText3D(int n, int rows) {
    std::string text = "TITLE \"test\"\nLUT_3D_SIZE " + std::to_string(n) + "\n";
    for (int i = 0; i < rows; ++i) {
        const int r = i % n, g = (i / n) % n, b = i / (n * n);
        char row[64];
        std::snprintf(row, sizeof row, "%g %g %g\n", r / double(n - 1), g / double(n - 1), 1 - b / double(n - 1));
        text += row;
    }
    return text;
}

const std::string kM3(kCube3DRefused);
const std::string kTooBig(kCubeFileRefused);

TEST_F(CubeFiles, LoadReadsBothTableKindsAndRefusesWithTheReadersSentences) {
    const Cube cube3 = Cube::load(urlOf(write("a.cube", cubeText3D(3, 27))));
    EXPECT_EQ(cube3.dimension, 3);
    ASSERT_EQ(cube3.data->size(), 27u * 4);
    EXPECT_FALSE(cube3.transform);
    // Row 5 is red 2, green 1, blue 0 (red fastest), taken over in file order.
    EXPECT_FLOAT_EQ((*cube3.data)[5 * 4 + 0], 1.0f);
    EXPECT_FLOAT_EQ((*cube3.data)[5 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ((*cube3.data)[5 * 4 + 2], 1.0f);
    EXPECT_EQ((*cube3.data)[5 * 4 + 3], 1.0f);

    // A 1D table is expanded into a 65-point lattice on loading, so it ends up with as many floats
    // as the Winter look.
    const Cube cube1 = Cube::load(urlOf(write("b.cube", "LUT_1D_SIZE 3\n0 0 0\n0.25 0.5 0.75\n1 1 1\n")));
    EXPECT_EQ(cube1.dimension, 65);
    EXPECT_EQ(cube1.data->size(), kWinterBytes / sizeof(float));

    // Each file is one row short, 26 of 27 and 2 of 3, and the sentence depends on the kind of
    // table.
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("c.cube", cubeText3D(3, 26)))); }), kM3);
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("d.cube", "LUT_1D_SIZE 3\n0 0 0\n1 1 1\n"))); }),
              std::string(kCube1DRefused));
}

TEST_F(CubeFiles, LoadReadsUpToJustUnder48MBAndRefusesUnsafeFiles) {
    // A valid table padded by one long comment to the limit, and one byte more.
    const std::string body = cubeText3D(2, 8);
    // The # takes one byte, hence the extra - 1: body, # and filler add up to exactly the limit.
    const std::string path = write("limit.cube", body + "#" + std::string(kCubeFileLimit - body.size() - 1, 'x'));
    ASSERT_EQ(std::filesystem::file_size(path), std::uintmax_t(kCubeFileLimit));
    EXPECT_EQ(Cube::load(urlOf(path)).dimension, 2);
    const std::string over = write("over.cube", body + "#" + std::string(kCubeFileLimit - body.size(), 'x'));
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(over)); }), kTooBig);

    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("empty.cube", ""))); }), kTooBig);
    const std::string valid = write("valid.cube", body);
    // The link's target would load on its own, so the refusal is due to the link.
    std::filesystem::create_symlink(valid, folder_ + "/link.cube");
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(folder_ + "/link.cube")); }), kTooBig);
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(folder_ + "/missing.cube")); }), kTooBig);
}

TEST_F(CubeFiles, EveryLoadedCubeHasItsOwnFilterCacheSharedByItsCopies) {
    const std::string path = write("a.cube", cubeText3D(2, 8));
    const Cube first = Cube::load(urlOf(path));
    const Cube second = Cube::load(urlOf(path));
    const Cube copy = first;
    ASSERT_TRUE(first.cache);
    // These compare pointers, not contents: loading one path twice gives two caches, while a copy
    // shares both cache and lattice with its source.
    EXPECT_NE(first.cache, second.cache);
    EXPECT_EQ(first.cache, copy.cache);
    EXPECT_EQ(first.data, copy.data);
    // Loading leaves the filter unset.
    EXPECT_FALSE(first.cache->filter);
}

TEST_F(CubeFiles, WinterLoadsOnlyAtItsExactLength) {
    std::string bytes(kWinterBytes, '\0');
    // Neighbouring bytes differ, so shifted or reordered data would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + 7);
    const Cube cube = Cube::loadWinter(urlOf(write("Winter.rgba", bytes)));
    EXPECT_EQ(cube.dimension, 65);
    EXPECT_FALSE(cube.transform);
    ASSERT_EQ(cube.data->size() * sizeof(float), kWinterBytes);
    // Comparing bits avoids float rules, such as -0 being equal to 0, that could hide a change.
    EXPECT_EQ(std::memcmp(cube.data->data(), bytes.data(), kWinterBytes), 0);

    const std::string incomplete(kWinterIncomplete);
    // One byte short, one byte over and an empty file.
    for (std::size_t size : {kWinterBytes - 1, kWinterBytes + 1, std::size_t(0)})
        EXPECT_EQ(refusalOf([&] { Cube::loadWinter(urlOf(write("w.rgba", std::string(size, '\1')))); }), incomplete)
            << size;
    // A resource that cannot be read at all carries the system's reason instead.
    const std::string missing = refusalOf([&] { Cube::loadWinter(urlOf(folder_ + "/none.rgba")); });
    EXPECT_NE(missing, incomplete);
    EXPECT_NE(missing.find(std::strerror(ENOENT)), std::string::npos) << missing;
}

TEST(Winter, TheShippedLookIsACoolGentleFinish) {
    const Cube winter = Cube::loadWinter(Url::fromFilePath(KELMO_RESOURCES "/Winter.rgba"));
    ASSERT_EQ(winter.dimension, 65);
    const CubeLattice& l = *winter.data;
    auto at = [&](int r, int g, int b) {
        // Coordinates run from 0 to 64, so 32 stands for an input of 0.5.
        const std::size_t e = (std::size_t(b) * 65 + g) * 65 + r;
        return std::array<float, 4>{l[e * 4], l[e * 4 + 1], l[e * 4 + 2], l[e * 4 + 3]};
    };
    for (std::size_t e = 0; e < Cube::entryCount(65); ++e) {
        ASSERT_EQ(l[e * 4 + 3], 1.0f);
        // NaN fails as well, since both comparisons are false for it.
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(l[e * 4 + c] >= 0 && l[e * 4 + c] <= 1) << e;
    }
    // Lifted, cyan blacks: above zero, blue and green over red.
    const auto black = at(0, 0, 0);
    EXPECT_GT(black[0], 0.015f);
    EXPECT_GT(black[1], black[0] + 0.02f);
    EXPECT_GT(black[2], black[1]);
    // Middle grey stays nearly neutral and near where it was; white is softened.
    const auto grey = at(32, 32, 32);
    EXPECT_NEAR(grey[0], 0.5f, 0.02f);
    EXPECT_NEAR(grey[2] - grey[0], 0.0f, 0.005f);
    const auto white = at(64, 64, 64);
    EXPECT_LT(white[0], 0.99f);
    EXPECT_GE(white[2], white[0]);
    // A skin tone keeps its warmth (red over blue by at least as much as before),
    // while a neutral of the same brightness turns cool.
    const auto skin = at(56, 40, 32);
    // The input is 56/64 = 0.875 red and 32/64 = 0.5 blue, a gap of 0.375 that the look must not
    // narrow.
    EXPECT_GE(skin[0] - skin[2], 0.875f - 0.5f);
    const auto shadowGrey = at(12, 12, 12);
    EXPECT_GT(shadowGrey[2], shadowGrey[0]);
    // Brightness keeps its order along the grey axis.
    for (int k = 1; k < 65; ++k) ASSERT_GT(at(k, k, k)[1], at(k - 1, k - 1, k - 1)[1]) << k;
}

}  // namespace
}  // namespace kelmo
