/*
 * Checks cubes from the single lookup up to whole rendered pictures. The lookup kernels are
 * compared with a trilinear reference written in double precision, at each instruction level the
 * processor runs and with both ways of fetching corners. Next come loading from files, the filter
 * cache that copies of a cube share, and the shipped Winter table. The last tests build an Image,
 * pass it through Cube::filter, Cube::apply or CameraTransform::apply, render it, and compare the
 * pixels with the same steps computed separately or with FFmpeg's lut3d.
 */
#include "engine/cubes/Cube.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/CubeApply.h"
#include "engine/cubes/CubeLookup.h"
#include "engine/cubes/CubeReader.h"
#include "platform/core/Problem.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/LookupEncode.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include <algorithm>
#include <bit>
#include <cstdint>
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
    // Four floats per entry, with alpha fixed at 1. The colours run from -0.2 to 1.2, so a lookup
    // that clamped its output would be caught, and the seed makes the lattice repeatable.
    auto lattice = std::make_shared<CubeLattice>(Cube::entryCount(n) * 4);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.2f, 1.2f);
    for (std::size_t i = 0; i < lattice->size(); ++i) (*lattice)[i] = (i % 4 == 3) ? 1.0f : value(random);
    return lattice;
}

// Trilinear interpolation in double precision, written from the definition.
std::array<double, 3> referenceLookup(const CubeLattice& lattice, int n, std::array<float, 3> rgb) {
    double fraction[3];
    int cell[3];
    for (int c = 0; c < 3; ++c) {
        // The input is limited before it is scaled: NaN counts as 0, and the infinities land on
        // the ends of the range.
        double v = std::isnan(rgb[c]) ? 0.0 : std::clamp(double(rgb[c]), 0.0, 1.0);
        v *= n - 1;
        // The cell stops at n − 2 because its upper neighbour is read as well. For n = 5 an input
        // of 1 gives v = 4, cell 3 and fraction 1, which is the last point exactly.
        cell[c] = std::min(int(std::floor(v)), n - 2);
        fraction[c] = v - cell[c];
    }
    std::array<double, 3> out{};
    // The bits of corner choose the lower or upper neighbour on each axis: bit 0 for red, bit 1
    // for green, bit 2 for blue. The eight weights add up to 1.
    for (int corner = 0; corner < 8; ++corner) {
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
        const double weight = (dr ? fraction[0] : 1 - fraction[0]) * (dg ? fraction[1] : 1 - fraction[1]) *
                              (db ? fraction[2] : 1 - fraction[2]);
        // Red varies fastest and blue slowest, the same order as in the lattice and in the file.
        const std::size_t entry =
            (std::size_t(cell[2] + db) * n + (cell[1] + dg)) * n + (cell[0] + dr);
        for (int c = 0; c < 3; ++c) out[c] += weight * lattice[entry * 4 + c];
    }
    return out;
}

TEST(CubeLookup, MatchesTrilinearReferenceInsideAndOutsideTheDomain) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // From the smallest possible lattice, which has a single cell, up to the 65 points used for
    // baked tables.
    for (int n : {2, 3, 17, 33, 65}) {
        SCOPED_TRACE(n);
        const auto lattice = scrambledLattice(n, 7u + n);
        std::mt19937 random(n);
        std::uniform_real_distribution<float> value(-0.3f, 1.3f);
        // Odd count: full blocks and a padded tail.
        std::vector<std::array<float, 3>> inputs;
        for (int i = 0; i < 1001; ++i) inputs.push_back({value(random), value(random), value(random)});
        // Edges of the domain, exact lattice points, values that are not numbers.
        const float edges[] = {0.0f, 1.0f, -0.0f, 0.5f, 1.0f / (n - 1), nan, inf, -inf, 1.0000001f, 0.99999994f};
        // Adds 100 inputs for the ten edge values. The index of the third value moves on by 7
        // modulo 10, and as 7 and 10 share no factor, ten inputs in a row take ten different third
        // values.
        for (float a : edges)
            for (float c : edges) inputs.push_back({a, c, edges[(inputs.size() * 7) % std::size(edges)]});

        // The loop chosen for this processor, and every level it runs with either way
        // of fetching the corners; at each level both ways give the same bits.
        auto lookedUp = [&](auto lookup) {
            // The lookup overwrites its three planes, so each call starts from a fresh copy of the
            // inputs.
            std::vector<float> r, g, b;
            for (const auto& in : inputs) r.push_back(in[0]), g.push_back(in[1]), b.push_back(in[2]);
            lookup(r.data(), g.data(), b.data());
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                const auto expected = referenceLookup(*lattice, n, inputs[i]);
                EXPECT_NEAR(r[i], expected[0], 2e-6) << i;
                EXPECT_NEAR(g[i], expected[1], 2e-6) << i;
                EXPECT_NEAR(b[i], expected[2], 2e-6) << i;
            }
            // Joins the planes into one vector, so that two results can be compared bit by bit in
            // a single loop.
            r.insert(r.end(), g.begin(), g.end());
            r.insert(r.end(), b.begin(), b.end());
            return r;
        };
        // Goes through the general entry point, which picks the loop by itself; the loops below
        // name the level and the path.
        lookedUp([&](float* r, float* g, float* b) { cubeLookup(lattice->data(), n, r, g, b, inputs.size()); });
        using pixel::kernels::CubePath;
        using pixel::kernels::Level;
        for (Level level : {Level::v2, Level::v3, Level::v4}) {
            // A level the processor lacks has to be skipped, since running its instructions there
            // would stop the program.
            if (!pixel::kernels::runs(level)) continue;
            SCOPED_TRACE(pixel::kernels::levelName(level));
            auto at = [&](CubePath path) {
                return lookedUp([&](float* r, float* g, float* b) {
                    pixel::kernels::at::cubeLookup(level, path, lattice->data(), n, r, g, b, inputs.size());
                });
            };
            const std::vector<float> loads = at(CubePath::loads), gathers = at(CubePath::gathers);
            // Compares bit patterns, because == would take 0 and -0 as equal and NaN as different
            // from itself.
            for (std::size_t i = 0; i < loads.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(loads[i]), std::bit_cast<std::uint32_t>(gathers[i])) << i;
        }
    }
}

// The lookup splits a call into runs and blocks and pads the last few pixels; every
// pixel comes out the same whatever the count it is looked up with, at every level
// and either way of fetching the corners.
TEST(CubeLookup, EachPixelIsTheSameWhateverTheCountAroundIt) {
    constexpr int n = 33;
    const auto lattice = scrambledLattice(n, 11);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.1f, 1.1f);
    // Large enough that every count below is used for at least one full call.
    constexpr std::size_t total = 1600;
    std::vector<float> inR(total), inG(total), inB(total);
    for (std::size_t i = 0; i < total; ++i) inR[i] = value(random), inG[i] = value(random), inB[i] = value(random);
    using pixel::kernels::CubePath;
    using pixel::kernels::Level;
    for (Level level : {Level::v2, Level::v3, Level::v4}) {
        if (!pixel::kernels::runs(level)) continue;
        for (CubePath path : {CubePath::loads, CubePath::gathers}) {
            SCOPED_TRACE(std::string(pixel::kernels::levelName(level)) + " " + pixel::kernels::cubePathName(path));
            // Each pixel alone is the reference.
            std::vector<float> oneR(inR), oneG(inG), oneB(inB);
            // A count of 1 means that the pixel has no neighbours in its call that could influence
            // it.
            for (std::size_t i = 0; i < total; ++i)
                pixel::kernels::at::cubeLookup(level, path, lattice->data(), n, &oneR[i], &oneG[i], &oneB[i], 1);
            // 8 and 512 are tried with the counts just below and above them. 1,029 is 2 × 512 + 5,
            // a long call with an uneven end.
            for (std::size_t count : {std::size_t(7), std::size_t(8), std::size_t(9), std::size_t(511),
                                      std::size_t(512), std::size_t(513), std::size_t(1029), total}) {
                // Fresh copies for each count, as the lookup writes its result over its input.
                std::vector<float> r(inR), g(inG), b(inB);
                for (std::size_t i = 0; i < total; i += count) {
                    // The last call takes what remains: with a count of 512, three full calls are
                    // followed by one of 64.
                    const std::size_t m = std::min(count, total - i);
                    pixel::kernels::at::cubeLookup(level, path, lattice->data(), n, &r[i], &g[i], &b[i], m);
                }
                for (std::size_t i = 0; i < total; ++i) {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(r[i]), std::bit_cast<std::uint32_t>(oneR[i])) << count << " " << i;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(g[i]), std::bit_cast<std::uint32_t>(oneG[i])) << count << " " << i;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(b[i]), std::bit_cast<std::uint32_t>(oneB[i])) << count << " " << i;
                }
            }
        }
    }
}

// Told that its input lies in 0..1 already (as an encoding for it leaves it), the
// lookup skips its clamp and gives the same bits, at every level, either way, on
// lattice points, the domain's edges and values between.
TEST(CubeLookup, InputKnownInTheUnitRangeGivesTheSameBits) {
    using pixel::kernels::CubePath;
    using pixel::kernels::Level;
    for (int n : {2, 17, 65}) {
        SCOPED_TRACE(n);
        const auto lattice = scrambledLattice(n, 19u + n);
        std::mt19937 random(n);
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        std::vector<float> in;
        // 2,100 random values, 700 for each plane. uniform_real_distribution is given the unit
        // range here, since input outside it would break the promise made by the last argument
        // below.
        for (int i = 0; i < 3 * 700; ++i) in.push_back(value(random));
        // The second largest and second smallest lattice coordinates are included, as is 1e-40,
        // which is below the smallest normal float. Each edge value comes in nine places, three of
        // them replaced by random values, so that edges and ordinary values share a call.
        for (float edge : {0.0f, 1.0f, 0.99999994f, 1.0f / (n - 1), 1.0f - 1.0f / (n - 1), 1e-40f, 0.5f})
            for (int k = 0; k < 9; ++k) in.push_back(k % 3 ? edge : value(random));
        // 2,100 + 7 × 9 = 2,163 values make three planes of 721. The vector holds one plane after
        // another, not pixel after pixel.
        const std::size_t count = in.size() / 3;
        for (Level level : {Level::v2, Level::v3, Level::v4}) {
            if (!pixel::kernels::runs(level)) continue;
            for (CubePath path : {CubePath::loads, CubePath::gathers}) {
                SCOPED_TRACE(std::string(pixel::kernels::levelName(level)) + " " + pixel::kernels::cubePathName(path));
                std::vector<float> clamped(in), unit(in);
                pixel::kernels::at::cubeLookup(level, path, lattice->data(), n, clamped.data(), clamped.data() + count,
                                               clamped.data() + 2 * count, count);
                // The final true is the caller's promise that no value needs a clamp; the call
                // above leaves it out.
                pixel::kernels::at::cubeLookup(level, path, lattice->data(), n, unit.data(), unit.data() + count,
                                               unit.data() + 2 * count, count, true);
                for (std::size_t i = 0; i < in.size(); ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(unit[i]), std::bit_cast<std::uint32_t>(clamped[i])) << i;
            }
        }
    }
}

TEST(CubeLookup, LatticePointsGiveTheirEntriesAndAlphaPasses) {
    constexpr int n = 5;
    const auto lattice = scrambledLattice(n, 3);
    auto op = std::make_shared<CubeLookupOp>(lattice, n);
    std::vector<float> r, g, b, a;
    // The loops run in lattice order, so pixel e of the planes belongs to entry e of the lattice.
    for (int bi = 0; bi < n; ++bi)
        for (int gi = 0; gi < n; ++gi)
            for (int ri = 0; ri < n; ++ri) {
                r.push_back(ri / float(n - 1));
                g.push_back(gi / float(n - 1));
                b.push_back(bi / float(n - 1));
                // Differs from the 1 stored in the lattice, so an alpha taken from the table
                // instead of the picture would show.
                a.push_back(0.25f);
            }
    // Works in place: the planes hold the looked-up colours afterwards.
    op->apply({r.data(), g.data(), b.data(), a.data(), r.size()});
    for (std::size_t e = 0; e < r.size(); ++e) {
        // Exact inside; on the top faces (index n − 1) the last step is a + 1·(b − a).
        const bool topFace = e % n == n - 1 || (e / n) % n == n - 1 || e / (n * n) == n - 1;
        const float tolerance = topFace ? 2e-7f : 0.0f;
        EXPECT_NEAR(r[e], (*lattice)[e * 4 + 0], tolerance) << e;
        EXPECT_NEAR(g[e], (*lattice)[e * 4 + 1], tolerance) << e;
        EXPECT_NEAR(b[e], (*lattice)[e * 4 + 2], tolerance) << e;
        EXPECT_EQ(a[e], 0.25f);
    }
}

// A private folder for the files a test writes.
class CubeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the array itself, which is why this is a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/kelmo-cube-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the path is returned. A second write under the same name replaces the
        // file.
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path;
    }
    static Url urlOf(const std::string& path) { return Url::fromFilePath(path); }

    std::string folder_;
};

// Runs an action and gives the sentence it was refused with, or "" if it went through. Other
// exceptions are not caught.
std::string refusalOf(const std::function<void()>& action) {
    try {
        action();
        return "";
    } catch (const Problem& problem) {
        return problem.message().value_or("(no message)");
    }
}

// The number of rows is separate from the size, so a test can write a table that is one row short.
// Blue runs downwards from 1, which keeps it apart from the other two channels. n has to be at
// least 2 because of the division by n − 1.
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
// A file that is too large, empty, a link or absent gets this one sentence; errors in the text get
// the reader's own.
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

    const Cube cube1 = Cube::load(urlOf(write("b.cube", "LUT_1D_SIZE 3\n0 0 0\n0.25 0.5 0.75\n1 1 1\n")));
    EXPECT_EQ(cube1.dimension, 65);
    // A 1D table of three rows still ends up as a full 65-point lattice, the same size as
    // Winter's.
    EXPECT_EQ(cube1.data->size(), kWinterBytes / sizeof(float));

    // 26 rows where 3³ = 27 are declared.
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("c.cube", cubeText3D(3, 26)))); }), kM3);
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("d.cube", "LUT_1D_SIZE 3\n0 0 0\n1 1 1\n"))); }),
              std::string(kCube1DRefused));
}

TEST_F(CubeFiles, LoadReadsUpToJustUnder48MBAndRefusesUnsafeFiles) {
    // A valid table padded by one long comment to 47,999,999 bytes, and one byte more.
    // The sizes are written out rather than taken from the reader's constant, so a
    // changed limit shows here.
    const std::string body = cubeText3D(2, 8);
    // Pads the table with one comment line, leaving one byte for the # sign. That line is far
    // longer than the reader's limit for a line and still has to pass, since it holds nothing but
    // a comment.
    const auto padded = [&](const std::string& name, std::size_t size) {
        const std::string path = write(name, body + "#" + std::string(size - body.size() - 1, 'x'));
        EXPECT_EQ(std::filesystem::file_size(path), size);
        return path;
    };
    EXPECT_EQ(Cube::load(urlOf(padded("limit.cube", 47'999'999))).dimension, 2);
    const std::string over = padded("over.cube", 48'000'000);
    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(over)); }), kTooBig);

    EXPECT_EQ(refusalOf([&] { Cube::load(urlOf(write("empty.cube", ""))); }), kTooBig);
    const std::string valid = write("valid.cube", body);
    // The link points at a table that loads by itself, so the refusal is due to the link alone.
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
    // Loading the same path twice gives two caches: the cache belongs to the load and is not
    // looked up by file name.
    EXPECT_NE(first.cache, second.cache);
    EXPECT_EQ(first.cache, copy.cache);
    EXPECT_EQ(first.data, copy.data);
    // Loading does not build the filter; the slot stays empty until the cube is first applied.
    EXPECT_FALSE(first.cache->filter);
}

TEST_F(CubeFiles, WinterLoadsOnlyAtItsExactLength) {
    std::string bytes(kWinterBytes, '\0');
    // A repeating pattern of bytes rather than colours. The multiplier is odd, so the pattern
    // passes through all 256 byte values before it repeats.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + 7);
    const Cube cube = Cube::loadWinter(urlOf(write("Winter.rgba", bytes)));
    EXPECT_EQ(cube.dimension, 65);
    EXPECT_FALSE(cube.transform);
    ASSERT_EQ(cube.data->size() * sizeof(float), kWinterBytes);
    // The file is taken over byte for byte, without conversion or a check of its values.
    EXPECT_EQ(std::memcmp(cube.data->data(), bytes.data(), kWinterBytes), 0);

    const std::string incomplete(kWinterIncomplete);
    // One byte too few, one too many and none at all give the same sentence.
    for (std::size_t size : {kWinterBytes - 1, kWinterBytes + 1, std::size_t(0)})
        EXPECT_EQ(refusalOf([&] { Cube::loadWinter(urlOf(write("w.rgba", std::string(size, '\1')))); }), incomplete)
            << size;
    // A resource that cannot be read at all carries the system's reason instead.
    const std::string missing = refusalOf([&] { Cube::loadWinter(urlOf(folder_ + "/none.rgba")); });
    EXPECT_NE(missing, incomplete);
    // The message has to contain the system's text for ENOENT, whatever words stand around it.
    EXPECT_NE(missing.find(std::strerror(ENOENT)), std::string::npos) << missing;
}

TEST(Winter, TheShippedLookIsACoolGentleFinish) {
    const Cube winter = Cube::loadWinter(Url::fromFilePath(KELMO_RESOURCES "/Winter.rgba"));
    ASSERT_EQ(winter.dimension, 65);
    const CubeLattice& l = *winter.data;
    // Reads one lattice entry by its three grid indexes; 64 is the input 1.0 and 32 is 0.5.
    auto at = [&](int r, int g, int b) {
        const std::size_t e = (std::size_t(b) * 65 + g) * 65 + r;
        return std::array<float, 4>{l[e * 4], l[e * 4 + 1], l[e * 4 + 2], l[e * 4 + 3]};
    };
    for (std::size_t e = 0; e < Cube::entryCount(65); ++e) {
        ASSERT_EQ(l[e * 4 + 3], 1.0f);
        // Written as a test that has to be true, so a NaN fails it as well.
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
    // The input is 56/64 = 0.875 in red and 32/64 = 0.5 in blue, so the difference before the look
    // is 0.375.
    EXPECT_GE(skin[0] - skin[2], 0.875f - 0.5f);
    const auto shadowGrey = at(12, 12, 12);
    EXPECT_GT(shadowGrey[2], shadowGrey[0]);
    // Brightness keeps its order along the grey axis.
    for (int k = 1; k < 65; ++k) ASSERT_GT(at(k, k, k)[1], at(k - 1, k - 1, k - 1)[1]) << k;
}

// ---- Applying cubes to pictures ---------------------------------------------------

using pixel::ColorSpace;
using pixel::Image;

// Opaque working-space pixels as a picture one pixel high.
Image pictureOf(const std::vector<std::array<float, 3>>& pixels, std::optional<ColorSpace> tag = std::nullopt) {
    // The tag does not alter the pixel values: a picture with another tag holds the same
    // working-space numbers.
    return test::rowPicture(pixels).withColorSpace(std::move(tag));
}

// Renders the picture back to one row of working-space colours through the engine's shared
// context.
std::vector<std::array<float, 3>> rendered(const Image& image, int width) {
    return test::renderedRow(Engine::rasterContext(), image, width);
}

// What a cube step should give for one pixel: encode in `in`, look up, decode as `out`.
std::array<float, 3> expectedThrough(const Cube& cube, std::array<float, 3> linear, const ColorSpace& in,
                                     const ColorSpace& out) {
    std::array<float, 3> encoded{};
    // A 3 × 3 matrix stored row by row, so row c gives the linear value of channel c in the input
    // space.
    const auto& m = in.fromWorking();
    for (int c = 0; c < 3; ++c) {
        const double v = m[c * 3] * linear[0] + m[c * 3 + 1] * linear[1] + m[c * 3 + 2] * linear[2];
        // The curve is applied to the magnitude and the sign put back afterwards, so that negative
        // light, which a wide gamut can produce, has an encoding too.
        const double a = std::fabs(v), e = in.transfer().encode(a);
        encoded[c] = float(v < 0 ? -e : e);
    }
    // The reference clamps to 0..1, so light above 1 and below 0 takes the value on the face of
    // the lattice.
    const auto looked = referenceLookup(*cube.data, cube.dimension, encoded);
    std::array<double, 3> lin{};
    for (int c = 0; c < 3; ++c) lin[c] = out.transfer().decode(looked[c]);
    // The second matrix leads back from the output space, so the result can be compared with a
    // rendered working-space row.
    const auto& w = out.toWorking();
    std::array<float, 3> result{};
    for (int c = 0; c < 3; ++c) result[c] = float(w[c * 3] * lin[0] + w[c * 3 + 1] * lin[1] + w[c * 3 + 2] * lin[2]);
    return result;
}

// A cube made in memory, without a file and without a camera transform.
Cube scrambledCube(int n, unsigned seed) {
    Cube cube;
    cube.dimension = n;
    auto lattice = scrambledLattice(n, seed);
    // Alpha is left at 1; the colours are limited to 0..1.
    for (std::size_t i = 0; i < lattice->size(); ++i)
        if (i % 4 != 3) (*lattice)[i] = std::clamp((*lattice)[i], 0.0f, 1.0f);  // cube outputs are code values
    cube.data = lattice;
    return cube;
}

std::vector<std::array<float, 3>> samplePixels() {
    // Black, white, mid grey, a colour with one channel above 1 and one below 0, and a colour with
    // a very dark channel. Sixty random colours follow, 65 in all.
    std::vector<std::array<float, 3>> pixels = {{0, 0, 0}, {1, 1, 1}, {0.18f, 0.18f, 0.18f}, {1.7f, -0.2f, 0.4f},
                                                {0.001f, 0.5f, 0.9f}};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-0.1f, 1.2f);
    for (int i = 0; i < 60; ++i) pixels.push_back({value(random), value(random), value(random)});
    return pixels;
}

// Compares two rows channel by channel. A tolerance of 0 demands equal values. A failed assertion
// leaves this helper but not the test that called it.
void expectPixelsNear(const std::vector<std::array<float, 3>>& got, const std::vector<std::array<float, 3>>& want,
                      float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[i][c], want[i][c], tolerance) << "pixel " << i << " channel " << c;
}

TEST(CubeFilter, LooksUpSRGBEncodedValuesAndReturnsToTheWorkingSpace) {
    const Cube cube = scrambledCube(17, 11);
    const auto pixels = samplePixels();
    std::vector<std::array<float, 3>> want;
    // The same space on both sides: the look filter encodes to sRGB before the lookup and decodes
    // from sRGB after it.
    for (const auto& p : pixels) want.push_back(expectedThrough(cube, p, ColorSpace::sRGB(), ColorSpace::sRGB()));
    expectPixelsNear(rendered(cube.filter(pictureOf(pixels)), int(pixels.size())), want, 2e-5f);
    // The picture's own colour space plays no part in the look filter.
    expectPixelsNear(rendered(cube.filter(pictureOf(pixels, ColorSpace::displayP3())), int(pixels.size())), want,
                     2e-5f);
}

// The look's encoding and its lookup run as one step; its pixels are those of the
// encoding, the lookup and the decoding run one after another, to the bit: for
// working-space colour in runs that lie inside the curve's power piece, at or below
// 0, above 1 or anywhere, and for the stored codes of a 16-bit sRGB picture, which
// the picture gives as they are.
TEST(CubeFilter, GivesTheBitsOfItsStepsRunOneAfterAnother) {
    const Cube cube = scrambledCube(33, 8);
    const pixel::TransferCurve srgb = ColorSpace::sRGB().transfer();
    // The slow path that serves as the reference: encode each plane, look up, decode, each step
    // over the whole row and in place.
    auto stepByStep = [&](const std::vector<std::array<float, 3>>& pixels) {
        const std::size_t n = pixels.size();
        std::vector<float> r, g, b;
        for (const auto& p : pixels) r.push_back(p[0]), g.push_back(p[1]), b.push_back(p[2]);
        for (float* plane : {r.data(), g.data(), b.data()}) pixel::kernels::encodeForLookup(srgb, plane, plane, n);
        cubeLookup(cube.data->data(), cube.dimension, r.data(), g.data(), b.data(), n);
        pixel::kernels::decode(srgb, false, r.data(), g.data(), b.data(), n);
        std::vector<std::array<float, 3>> out;
        for (std::size_t i = 0; i < n; ++i) out.push_back({r[i], g[i], b[i]});
        return out;
    };
    std::mt19937 random(3);
    auto between = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    std::vector<std::array<float, 3>> pixels;
    // Twelve runs of 16 pixels and a rest of 5.
    for (int i = 0; i < 16 * 12 + 5; ++i) {
        std::array<float, 3> p{};
        for (int c = 0; c < 3; ++c) {
            // The kind of value changes with each run of 16 and is shifted by one for each
            // channel, so the three planes of a run hold different kinds. For i = 20 and c = 2 it
            // is (1 + 2) % 4 = 3, any value at all.
            switch ((i / 16 + c) % 4) {
            case 0: p[c] = between(0.01f, 0.95f); break;
            // Every fifth pixel is -0, whose sign must not lead to another result.
            case 1: p[c] = i % 5 ? -between(0.0f, 0.5f) : -0.0f; break;
            // Two pixels in three lie inside the curve's power piece and the third above 1, so
            // such a run cannot be handled as if it were uniform.
            case 2: p[c] = i % 3 ? between(0.01f, 0.95f) : between(1.0f, 3.0f); break;
            default: p[c] = between(-0.2f, 1.5f); break;
            }
        }
        pixels.push_back(p);
    }
    const int width = int(pixels.size());
    // Tolerance 0, because the joined step has to agree with the separate ones and not merely come
    // close.
    expectPixelsNear(rendered(cube.filter(pictureOf(pixels)), width), stepByStep(pixels), 0);

    pixel::Bitmap bitmap(width, 1, pixel::PixelFormat::RGB16);
    std::vector<std::array<float, 3>> codes;
    for (int x = 0; x < width; ++x) {
        std::array<float, 3> code{};
        for (int c = 0; c < 3; ++c) {
            // 4093 is odd, so the codes do not repeat within the row, and the three channels start
            // 1,201 apart.
            const auto stored = std::uint16_t((4093 * x + 1201 * c) % 65536);
            bitmap.row<std::uint16_t>(0)[3 * x + c] = stored;
            // Divides in double precision and rounds to float once; this is the value the lookup
            // is expected to receive.
            code[c] = float(stored / 65535.0);
        }
        codes.push_back(code);
    }
    // Copied for the size; the block below replaces every pixel.
    std::vector<std::array<float, 3>> want = codes;
    {
        // The stored codes go to the lookup as they are (no encoding).
        const std::size_t n = codes.size();
        std::vector<float> r, g, b;
        for (const auto& p : codes) r.push_back(p[0]), g.push_back(p[1]), b.push_back(p[2]);
        cubeLookup(cube.data->data(), cube.dimension, r.data(), g.data(), b.data(), n);
        pixel::kernels::decode(srgb, false, r.data(), g.data(), b.data(), n);
        for (std::size_t i = 0; i < n; ++i) want[i] = {r[i], g[i], b[i]};
    }
    expectPixelsNear(rendered(cube.filter(Image::fromBitmap(bitmap, ColorSpace::sRGB())), width), want, 0);
}

TEST(CubeFilter, BuildsItsLookupOnceAndSharesItAcrossCopiesAndThreads) {
    const Cube cube = scrambledCube(33, 2);
    const Cube copy = cube;
    const auto pixels = samplePixels();
    // This first use builds the filter and leaves it in the cache.
    const auto single = rendered(cube.filter(pictureOf(pixels)), int(pixels.size()));
    const pixel::PixelOpPtr built = cube.cache->filter;
    ASSERT_TRUE(built);
    (void)copy.filter(pictureOf(pixels));
    // The copy points at the same cache, so it finds the filter that is already there and builds
    // none of its own.
    EXPECT_EQ(copy.cache->filter, built);

    // Eight threads apply the same cube at once, each to its own picture.
    std::vector<std::vector<std::array<float, 3>>> results(8);
    // The results vector has its full size before the first thread starts. Each thread writes to
    // its own element, so the vector is not moved and needs no lock.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // The shift by 0.01 · t gives each thread its own picture, so colours mixed up between
            // threads would show.
            auto shifted = pixels;
            for (auto& p : shifted) p[0] += 0.01f * t;
            results[t] = rendered(cube.filter(pictureOf(shifted)), int(shifted.size()));
        });
    // All threads have to finish before their results are read.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) {
        auto shifted = pixels;
        for (auto& p : shifted) p[0] += 0.01f * t;
        std::vector<std::array<float, 3>> want;
        for (const auto& p : shifted) want.push_back(expectedThrough(cube, p, ColorSpace::sRGB(), ColorSpace::sRGB()));
        expectPixelsNear(results[t], want, 2e-5f);
    }
    // Thread 0 shifts by nothing, so its row has to equal the one rendered before the threads ran.
    expectPixelsNear(results[0], single, 0);
    // Eight uses at once have neither replaced nor rebuilt the filter.
    EXPECT_EQ(cube.cache->filter, built);
}

TEST(CubeApply, AFileCubeSeesTheSourceSpaceAndIgnoresTheExposureOffset) {
    const Cube cube = scrambledCube(9, 4);
    const auto pixels = samplePixels();
    const int width = int(pixels.size());
    // Only the input space varies here; the looked-up values are decoded as Rec.709 in each case.
    auto through = [&](const ColorSpace& in) {
        std::vector<std::array<float, 3>> want;
        for (const auto& p : pixels) want.push_back(expectedThrough(cube, p, in, ColorSpace::rec709()));
        return want;
    };
    const auto inRec709 = through(ColorSpace::rec709());
    // No space anywhere, or the working space: Rec.709.
    expectPixelsNear(rendered(cube.apply(pictureOf(pixels)), width), inRec709, 2e-5f);
    expectPixelsNear(rendered(cube.apply(pictureOf(pixels, ColorSpace::extendedLinearSRGB())), width), inRec709, 2e-5f);
    // The linear working space given as an argument counts as no choice, just as it does when it
    // is the picture's tag.
    expectPixelsNear(rendered(cube.apply(pictureOf(pixels), std::nullopt, ColorSpace::extendedLinearSRGB()), width),
                     inRec709, 2e-5f);
    // The picture's own space, and a given space ahead of it; the result is read as Rec.709.
    expectPixelsNear(rendered(cube.apply(pictureOf(pixels, ColorSpace::displayP3())), width),
                     through(ColorSpace::displayP3()), 2e-5f);
    expectPixelsNear(
        rendered(cube.apply(pictureOf(pixels, ColorSpace::displayP3()), std::nullopt, ColorSpace::sRGB()), width),
        through(ColorSpace::sRGB()), 2e-5f);
    // An exposure offset changes nothing for a cube read from a file.
    expectPixelsNear(rendered(cube.apply(pictureOf(pixels), 2.0), width), rendered(cube.apply(pictureOf(pixels)), width), 0);
}

TEST(CubeApply, ACubeWithoutACompleteLatticeLeavesThePictureAlone) {
    const Image picture = pictureOf(samplePixels());
    // No data and no dimension. The picture comes back as the same recipe, without an extra step
    // and without an error.
    Cube empty;
    EXPECT_TRUE(empty.filter(picture).isSameRecipe(picture));
    EXPECT_TRUE(empty.apply(picture).isSameRecipe(picture));
    Cube shortLattice = scrambledCube(5, 1);
    // Six points need 6³ · 4 = 864 floats, but the lattice holds 5³ · 4 = 500, so a lookup would
    // read past its end.
    shortLattice.dimension = 6;
    EXPECT_TRUE(shortLattice.filter(picture).isSameRecipe(picture));
    EXPECT_TRUE(shortLattice.apply(picture).isSameRecipe(picture));
}

// ---- Built-in camera conversions ----------------------------------------------------

// Working-space light whose Rec.709 code values are the lattice grid points given.
std::array<float, 3> atGrid(int r, int g, int b) {
    // Applying the cube encodes the light again, which leads back to r/64, g/64 and b/64. Those
    // are points of the 65-point lattice, so interpolation hardly plays a part.
    const auto& curve = ColorSpace::rec709().transfer();
    return {float(curve.decode(r / 64.0)), float(curve.decode(g / 64.0)), float(curve.decode(b / 64.0))};
}

TEST(CameraConversionApply, VLogToRec709GivesTheLatticeValuesAtItsGridPoints) {
    // at() throws if no built-in cube has this name, so the arrow in the key has to match exactly.
    const Cube& cube = builtInCameraCubes().at("Panasonic V-Log \u2192 SDR");
    const std::vector<std::array<float, 3>> pixels = {atGrid(27, 27, 27), atGrid(40, 40, 40), atGrid(64, 64, 64),
                                                      atGrid(40, 0, 0)};
    // Linear Rec.709 light comes back as it is: the lattice values themselves.
    const auto out = rendered(cube.apply(pictureOf(pixels)), 4);
    // The first three pixels are greys, and each has to come out with the same value in all three
    // channels.
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(out[0][c], 0.17743295f, 2e-5f);
        EXPECT_NEAR(out[1][c], 0.88222674f, 2e-5f);
        EXPECT_NEAR(out[2][c], 1.0f, 1e-6f);
    }
    EXPECT_NEAR(out[3][0], 0.9149f, 1e-4f);
    EXPECT_NEAR(out[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(out[3][2], 0.1069f, 1e-4f);

    // The exposure offset bakes a brighter lattice; none counts as 0.
    const auto brighter = rendered(cube.apply(pictureOf(pixels), 2.0), 4);
    const auto same = rendered(cube.apply(pictureOf(pixels), 0.0), 4);
    // An offset of 2 has to lift the green of the darkest grey by more than 0.1, far beyond any
    // rounding.
    EXPECT_GT(brighter[0][1], out[0][1] + 0.1f);
    expectPixelsNear(same, out, 0);
}

TEST(CameraConversionApply, ALogOutputIsReadBackAsRec709) {
    const CameraTransform transform{CameraProfile::vLog, CameraProfile::sLog3};
    // Fetches the baked lattice itself, with an offset of 0, so the picture can be checked against
    // its entries.
    const auto lattice = CameraTransform::cubeData(transform, 0);
    const std::vector<std::array<float, 3>> pixels = {atGrid(10, 20, 30), atGrid(64, 32, 0), atGrid(50, 50, 50)};
    const auto out = rendered(CameraTransform::apply(pictureOf(pixels), std::nullopt, transform, 0), 3);
    // The grid indexes of the three pixels above, in the same order; the two lists have to stay in
    // step.
    const int grid[3][3] = {{10, 20, 30}, {64, 32, 0}, {50, 50, 50}};
    for (int p = 0; p < 3; ++p) {
        // Blue slowest and red fastest, as elsewhere. For the first pixel the entry is (30 · 65 +
        // 20) · 65 + 10 = 128,060.
        const std::size_t e = (std::size_t(grid[p][2]) * 65 + grid[p][1]) * 65 + grid[p][0];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[p][c], ColorSpace::rec709().transfer().decode((*lattice)[e * 4 + c]), 2e-5) << p << c;
    }
}

TEST(CameraConversionApply, SourceColorSpaceFallsBackByInputProfile) {
    const Image untagged = pictureOf({{0.5f, 0.5f, 0.5f}});
    const Image working = untagged.withColorSpace(ColorSpace::extendedLinearSRGB());
    const Image p3 = untagged.withColorSpace(ColorSpace::displayP3());
    using P = CameraProfile;
    // Arguments are the picture, an optional given space and the input profile. Without a usable
    // space from the first two, the profile decides: sRGB for the two profiles tested as appleLog
    // and appleLog2, Rec.709 for the others here and for no profile.
    EXPECT_EQ(CameraTransform::sourceColorSpace(untagged, std::nullopt, P::sLog3), ColorSpace::rec709());
    EXPECT_EQ(CameraTransform::sourceColorSpace(working, std::nullopt, P::vLog), ColorSpace::rec709());
    // The linear working space counts as untagged, so the profile decides here too.
    EXPECT_EQ(CameraTransform::sourceColorSpace(working, std::nullopt, P::appleLog), ColorSpace::sRGB());
    EXPECT_EQ(CameraTransform::sourceColorSpace(untagged, std::nullopt, P::appleLog2), ColorSpace::sRGB());
    EXPECT_EQ(CameraTransform::sourceColorSpace(untagged, std::nullopt, std::nullopt), ColorSpace::rec709());
    // A real tag on the picture goes ahead of the profile's default.
    EXPECT_EQ(CameraTransform::sourceColorSpace(p3, std::nullopt, P::appleLog), ColorSpace::displayP3());
    // A given space goes ahead of the picture's tag.
    EXPECT_EQ(CameraTransform::sourceColorSpace(p3, ColorSpace::rec2020(), P::vLog), ColorSpace::rec2020());
    // The given space is the linear one, which leads to the profile's default and not back to the
    // picture's Display P3 tag.
    EXPECT_EQ(CameraTransform::sourceColorSpace(p3, ColorSpace::extendedLinearSRGB(), P::vLog), ColorSpace::rec709());
    // A custom space must be handed through unchanged and not be treated as if none had been
    // given.
    const ColorSpace unnamed = ColorSpace::custom(ColorSpace::rec2020().primaries(), {});
    EXPECT_EQ(CameraTransform::sourceColorSpace(untagged, unnamed, P::vLog), unnamed);
}

// ---- Against FFmpeg's lut3d filter ---------------------------------------------------

// A 33-point creative cube as .cube text: crossed channels and curves, so every
// corner of a cell matters.
std::string creativeCubeText() {
    // 33 points make 32 steps, hence the division by 32 below. Red is the innermost loop, as the
    // file order demands.
    constexpr int n = 33;
    std::string text = "TITLE \"crossed\"\nLUT_3D_SIZE 33\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    char row[96];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double x = r / 32.0, y = g / 32.0, z = b / 32.0;
                // Each output also depends on at least one other input. The clamp keeps the values
                // in 0..1, and six decimals are what both readers get to see.
                const double outR = std::clamp(0.8 * std::pow(x, 0.7) + 0.15 * y * z + 0.03, 0.0, 1.0);
                const double outG = std::clamp(0.5 * y + 0.3 * std::sin(3 * x) * z + 0.2 * y * y, 0.0, 1.0);
                const double outB = std::clamp(0.9 * z * z + 0.1 * (1 - x) + 0.05 * std::cos(7 * y), 0.0, 1.0);
                std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", outR, outG, outB);
                text += row;
            }
    return text;
}

// 16-bit RGB test picture: ramps, both extremes and noise.
std::vector<std::uint16_t> testPicture16(int width, int height) {
    std::vector<std::uint16_t> pixels(std::size_t(width) * height * 3);
    std::mt19937 random(9);
    std::uniform_int_distribution<int> code(0, 65535);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t* p = &pixels[(std::size_t(y) * width + x) * 3];
            // The upper half holds smooth ramps: red rises from left to right, green from top to
            // bottom, and blue falls by half as much as red rises. The lower half is noise.
            if (y < height / 2) {
                p[0] = std::uint16_t(65535.0 * x / (width - 1));
                p[1] = std::uint16_t(65535.0 * y / (height / 2 - 1));
                p[2] = std::uint16_t(65535 - p[0] / 2);
            } else {
                p[0] = std::uint16_t(code(random)), p[1] = std::uint16_t(code(random)), p[2] = std::uint16_t(code(random));
            }
        }
    // Sets the first two pixels to black and white, so both ends of the range are present on every
    // run.
    pixels[0] = pixels[1] = pixels[2] = 0;
    pixels[3] = pixels[4] = pixels[5] = 65535;
    return pixels;
}

// The picture through "lut3d=file=…:interp=trilinear", RGB48 in and out.
std::vector<std::uint16_t> ffmpegLut3d(const std::string& cubePath, const std::vector<std::uint16_t>& pixels,
                                       int width, int height) {
    // Stays empty when any step fails, and the caller checks the size, so a filter that did not
    // run cannot pass as a match.
    std::vector<std::uint16_t> result;
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext *source = nullptr, *lut = nullptr, *sink = nullptr;
    const std::string sourceArgs = "video_size=" + std::to_string(width) + "x" + std::to_string(height) +
                                   ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB48LE) + ":time_base=1/25:pixel_aspect=1/1";
    // The path goes into the option string as it is. A colon separates options there, so the path
    // must not contain one.
    const std::string lutArgs = "file=" + cubePath + ":interp=trilinear";
    AVFrame* frame = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGB48LE;
    frame->width = width;
    frame->height = height;
    // The steps depend on each other and stop at the first failure: create the three filters, link
    // them, configure the graph, then allocate the frame, whose format and size were set above.
    const bool ok =
        avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", sourceArgs.c_str(), nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&lut, avfilter_get_by_name("lut3d"), "lut", lutArgs.c_str(), nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
        avfilter_link(source, 0, lut, 0) >= 0 && avfilter_link(lut, 0, sink, 0) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0 && av_frame_get_buffer(frame, 32) >= 0;
    if (ok) {
        // Copies row by row, because linesize can be larger than the 6 bytes per pixel that the
        // rows take. The samples are copied as stored, which fits RGB48LE on a little-endian
        // processor.
        for (int y = 0; y < height; ++y)
            std::memcpy(frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0], &pixels[std::size_t(y) * width * 3],
                        std::size_t(width) * 6);
        // The sink is not told which format to accept, so the format and size of the result are
        // checked before its bytes are read.
        if (av_buffersrc_add_frame_flags(source, frame, 0) >= 0 && av_buffersink_get_frame(sink, out) >= 0 &&
            out->format == AV_PIX_FMT_RGB48LE && out->width == width && out->height == height) {
            result.resize(pixels.size());
            for (int y = 0; y < height; ++y)
                std::memcpy(&result[std::size_t(y) * width * 3], out->data[0] + std::ptrdiff_t(y) * out->linesize[0],
                            std::size_t(width) * 6);
        }
    }
    av_frame_free(&frame);
    av_frame_free(&out);
    // Also frees the three filter contexts, which belong to the graph. The freeing runs whether or
    // not the steps above succeeded.
    avfilter_graph_free(&graph);
    return result;
}

TEST_F(CubeFiles, A33PointCubeOnA16BitPictureMatchesFFmpegLut3dTrilinear) {
    // 97 is odd and no multiple of a vector width, so each row ends in a partial block.
    constexpr int width = 97, height = 64;
    const std::string cubePath = write("crossed.cube", creativeCubeText());
    const auto source = testPicture16(width, height);

    const auto theirs = ffmpegLut3d(cubePath, source, width, height);
    ASSERT_EQ(theirs.size(), source.size()) << "lut3d did not run";

    // Ours: the file through Cube::load, the picture decoded from its sRGB code values
    // into the working space, the look filter (which looks up sRGB-encoded values, the
    // same codes again) and a 16-bit sRGB render.
    const Cube cube = Cube::load(urlOf(cubePath));
    ASSERT_EQ(cube.dimension, 33);
    // The image shares ownership of the buffer, so the pixels stay alive as long as a recipe
    // refers to them.
    auto owner = std::make_shared<std::vector<std::uint16_t>>(source);
    const Image picture = Image::fromBuffer(owner, owner->data(), width, height, std::ptrdiff_t(width) * 6,
                                            pixel::PixelFormat::RGB16, ColorSpace::sRGB());
    const pixel::Bitmap ours = Engine::rasterContext().render(cube.filter(picture), {0, 0, double(width), double(height)},
                                                              pixel::PixelFormat::RGBA16, ColorSpace::sRGB());

    double worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // Our bitmap has four samples per pixel and theirs three, hence the different
                // strides. Both are scaled to 0..1 before they are compared.
                const double a = ours.row<std::uint16_t>(y)[x * 4 + c] / 65535.0;
                const double b = theirs[(std::size_t(y) * width + x) * 3 + c] / 65535.0;
                worst = std::max(worst, std::fabs(a - b));
                // 0.001 is about 65 of the 65,535 code steps. The assertion stops at the first
                // pixel beyond it, so the figure below is printed when all pixels pass.
                ASSERT_LE(std::fabs(a - b), 0.001) << "x " << x << " y " << y << " channel " << c;
            }
    RecordProperty("largestDifference", std::to_string(worst));
    std::printf("largest difference from lut3d: %.6f\n", worst);
}

}  // namespace
}  // namespace kelmo
