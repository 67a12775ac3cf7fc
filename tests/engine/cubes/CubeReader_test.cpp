/*
 * Feeds .cube text to the reader and checks the table it yields or the exact sentence it refuses
 * with. Small builders produce rows and identity tables, and refusal() turns a thrown Problem into
 * a string, so that accepted and refused texts can be compared in the same way. The tests go from
 * refusals through layout variants, line limits, number parsing and token splitting to the baking
 * of 1D tables into 65-point lattices. Real files come last, read through the bounded file read.
 */
#include "engine/cubes/CubeReader.h"

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace kelmo {
namespace {

// A view of the string's own storage, with nothing copied. A temporary string lasts until the end
// of the full expression, which is enough for a single call; a reader used over several statements
// needs a named string.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The sentence a reading of `text` fails with, or "" when it reads.
std::string refusal(const std::string& text) {
    // An empty result means the text was read. A Problem without a message gives "(no message)" so
    // that it cannot be mistaken for success, and an exception of another type passes through and
    // fails the test.
    try {
        cubeFromText(bytesOf(text));
        return "";
    } catch (const Problem& problem) {
        return problem.message().value_or("(no message)");
    }
}

// The default row has three different values inside 0..1. Tests that count rows care about the
// number of lines, not about the colours.
std::string rows(int count, const char* row = "0.5 0.25 1") {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(row) + "\n";
    return text;
}

// Needs a size of at least 2, since the step is 1 / (size − 1). Six decimals hold the steps of a
// 65-point table exactly: 1/64 is 0.015625.
std::string identity3D(int size) {
    std::string text = "LUT_3D_SIZE " + std::to_string(size) + "\n";
    char row[64];
    // Blue is the outermost loop and red the innermost, so red changes fastest from row to row,
    // which is the order the reader keeps.
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", r / double(size - 1), g / double(size - 1),
                              b / double(size - 1));
                text += row;
            }
    return text;
}

// The cases below show how the sentences divide: M1 answers 1D files, MC files that mix 1D and 3D
// keywords, M3 3D files and those that never name a kind of table, and LONG a line over the limit.
const std::string M1(kCube1DRefused);
const std::string MC(kCubeCombinedRefused);
const std::string M3(kCube3DRefused);
const std::string LONG(kCubeRowTooLong);

TEST(CubeReader, EveryRefusalHasItsSentence) {
    const std::string title4097 = "TITLE " + std::string(4091, 'x') + "\n";
    // "TITLE " has 6 bytes, so 6 + 4091 gives a line of 4,097 bytes, and the newline makes 4,098.
    ASSERT_EQ(title4097.size(), 4098u);
    // Most cases break one rule in an otherwise valid file, so rows(8) goes with size 2 because 2³
    // is 8. The limits are met one step outside: 65,537 and 1 for 1D, 66 and 1 for 3D. Which
    // sentence applies depends on what was read before the bad line: LUT_1D_SIZE straight after
    // LUT_3D_SIZE is a mixture, but after the first row it is an error of the 3D table.
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a title line of 4,097 bytes", title4097 + identity3D(2), LONG},
        {"a long line in a 1D file", "LUT_1D_SIZE 2\n" + std::string(5000, '7') + "\n", LONG},
        {"1D: fewer rows than declared", "LUT_1D_SIZE 3\n" + rows(2), M1},
        {"1D: more rows than declared", "LUT_1D_SIZE 2\n" + rows(3), M1},
        {"1D: size 65,537", "LUT_1D_SIZE 65537\n" + rows(2), M1},
        {"1D: size 1", "LUT_1D_SIZE 1\n" + rows(1), M1},
        {"1D: a second size", "LUT_1D_SIZE 2\nLUT_1D_SIZE 2\n" + rows(2), M1},
        {"1D: a size that is no integer", "LUT_1D_SIZE 2.0\n" + rows(2), M1},
        {"1D: a size beyond 64 bits", "LUT_1D_SIZE 99999999999999999999\n" + rows(2), M1},
        {"1D: a size with extra tokens", "LUT_1D_SIZE 2 2\n" + rows(2), M1},
        {"1D: input range 0 3", "LUT_1D_SIZE 2\nLUT_1D_INPUT_RANGE 0 3\n" + rows(2), M1},
        {"1D: a second input range", "LUT_1D_INPUT_RANGE 0 1\nLUT_1D_INPUT_RANGE 0 1\nLUT_1D_SIZE 2\n" + rows(2), M1},
        {"1D: input range after a row", "LUT_1D_SIZE 2\n" + rows(1) + "LUT_1D_INPUT_RANGE 0 1\n" + rows(1), M1},
        {"1D: rows after a range but no size", "LUT_1D_INPUT_RANGE 0 1\n" + rows(2), M1},
        {"1D: a range and no size at all", "LUT_1D_INPUT_RANGE 0 1\n", M1},
        {"1D: a bad domain once sized", "LUT_1D_SIZE 2\nDOMAIN_MAX 1 1 2\n" + rows(2), M1},
        {"1D: a second DOMAIN_MIN", "LUT_1D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MIN 0 0 0\n" + rows(2), M1},
        {"1D: a domain after a row", "LUT_1D_SIZE 2\n" + rows(1) + "DOMAIN_MIN 0 0 0\n" + rows(1), M1},
        {"1D: a bad domain before the size", "DOMAIN_MIN 0 0 1\nLUT_1D_SIZE 2\n" + rows(2), M1},
        {"1D: an unknown keyword", "LUT_1D_SIZE 2\nLUT_SIZE 2\n" + rows(2), M1},
        {"1D then LUT_3D_SIZE", "LUT_1D_SIZE 2\nLUT_3D_SIZE 2\n" + rows(2), MC},
        {"1D then LUT_3D_INPUT_RANGE", "LUT_1D_SIZE 2\nLUT_3D_INPUT_RANGE 0 1\n" + rows(2), MC},
        {"LUT_3D_SIZE then LUT_1D_SIZE", "LUT_3D_SIZE 2\nLUT_1D_SIZE 2\n" + rows(8), MC},
        {"LUT_3D_INPUT_RANGE then LUT_1D_INPUT_RANGE", "LUT_3D_INPUT_RANGE 0 1\nLUT_1D_INPUT_RANGE 0 1\n", MC},
        {"3D: size 66", "LUT_3D_SIZE 66\n" + rows(8), M3},
        {"3D: size 1", "LUT_3D_SIZE 1\n" + rows(1), M3},
        {"3D: a row before the size", rows(1) + "LUT_3D_SIZE 2\n" + rows(8), M3},
        {"3D: one row too many", "LUT_3D_SIZE 2\n" + rows(9), M3},
        {"3D: too few rows", "LUT_3D_SIZE 2\n" + rows(7), M3},
        {"3D: a second size", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n" + rows(8), M3},
        {"3D: a size with extra tokens", "LUT_3D_SIZE 2 2\n" + rows(8), M3},
        {"3D: DOMAIN_MAX 1 1 2", "LUT_3D_SIZE 2\nDOMAIN_MAX 1 1 2\n" + rows(8), M3},
        {"3D: DOMAIN_MIN with two values", "LUT_3D_SIZE 2\nDOMAIN_MIN 0 0\n" + rows(8), M3},
        {"3D: input range 0 100", "LUT_3D_SIZE 2\nLUT_3D_INPUT_RANGE 0 100\n" + rows(8), M3},
        {"3D: LUT_1D_SIZE after the first row", "LUT_3D_SIZE 2\n" + rows(1) + "LUT_1D_SIZE 2\n" + rows(7), M3},
        {"3D: a value of magnitude 100", "LUT_3D_SIZE 2\n" + rows(7) + "100 0 0\n", M3},
        {"3D: a value of magnitude 100 by exponent", "LUT_3D_SIZE 2\n" + rows(7) + "1e2 0 0\n", M3},
        {"3D: four numbers", "LUT_3D_SIZE 2\n" + rows(7) + "0 0 0 0\n", M3},
        {"3D: a NaN", "LUT_3D_SIZE 2\n" + rows(7) + "nan 0 0\n", M3},
        {"3D: a form feed line", "LUT_3D_SIZE 2\n\f\n" + rows(8), M3},
        {"an unknown keyword first", "LUT_SIZE 2\n" + rows(8), M3},
        {"an empty file", "", M3},
        {"only a title", "TITLE \"x\"\n", M3},
    };
    // An expectation, so one wrong sentence does not hide the cases after it.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.text), c.message) << c.what;
}

TEST(CubeReader, LayoutVariationsReadAsTheSameTable) {
    // The first 14 characters of identity3D(2) are its size line with the newline. They are cut
    // off so that the title can stand ahead of a new size line.
    const std::string plain = "TITLE \"Plain\"\nLUT_3D_SIZE 2\n" + identity3D(2).substr(14);
    const Cube reference = cubeFromText(bytesOf(plain));
    ASSERT_EQ(reference.dimension, 2);

    std::string crlf, cr;
    // Rewrites each newline as CR LF in one copy and as a lone CR in the other.
    for (char c : plain) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    std::string commented;
    // Each line gets an indent and a trailing note, then a blank line and a comment line after it.
    // The text has to end in a newline: without one, find gives npos, and npos + 1 wraps round to
    // 0 and starts the loop again.
    for (std::size_t from = 0; from < plain.size();) {
        const auto end = plain.find('\n', from);
        commented += "  \t" + plain.substr(from, end - from) + "   # note\n\n# a comment line\n";
        from = end + 1;
    }
    // Beyond line ends, these cover a byte order mark, a # inside a quoted title, a second title,
    // unit domain and range lines ahead of the size, and a size with a plus sign. The last variant
    // starts its rows at the first "0.000000" of the plain text.
    const std::string variants[] = {
        "\xEF\xBB\xBF" + plain,
        crlf,
        cr,
        commented,
        "TITLE \"Has # inside\"\n" + plain,
        "BMD_TITLE whatever\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1.0 1 1e0\nLUT_3D_INPUT_RANGE 0.0 1.0\n" + plain,
        "LUT_3D_SIZE +2\n" + plain.substr(plain.find("0.000000")),
    };
    for (const auto& text : variants) {
        const Cube cube = cubeFromText(bytesOf(text));
        ASSERT_EQ(cube.dimension, 2) << text;
        // Compares the floats and not the pointers, since each reading builds its own lattice.
        EXPECT_EQ(*cube.data, *reference.data) << text;
    }
}

TEST(CubeReader, LineLimitsAndTheFastPath) {
    // A title of exactly 4,096 bytes of content passes.
    const std::string title = "TITLE " + std::string(4090, 'x');
    // 6 + 4090 bytes, the longest line that passes through the tokens.
    ASSERT_EQ(title.size(), 4096u);
    EXPECT_EQ(refusal(title + "\n" + identity3D(2)), "");
    // A plain row padded with blanks far beyond the limit is still a row.
    std::string padded = "0.5 0.25 1" + std::string(4990, ' ');
    // 10 characters of numbers and 4,990 blanks, 904 bytes past the limit that holds for the
    // title.
    ASSERT_EQ(padded.size(), 5000u);
    EXPECT_EQ(refusal("LUT_3D_SIZE 2\n" + rows(7) + padded + "\n"), "");
    // One with an exponent goes through the tokens and meets the limit.
    EXPECT_EQ(refusal("LUT_3D_SIZE 2\n" + rows(7) + "0.5 0.25 1e0" + std::string(4990, ' ') + "\n"), LONG);
    // An exponent in a short row reads through the general reader.
    const Cube cube = cubeFromText(bytesOf("LUT_3D_SIZE 2\n" + rows(7) + "0.5 0.25 2.5E-1\n"));
    // Entry 7 is the eighth and last row, an entry takes four floats, and offset 2 is blue: 2.5E-1
    // has to read as 0.25.
    EXPECT_EQ((*cube.data)[7 * 4 + 2], 0.25f);
}

TEST(CubeReader, RowsEqualStrtofEvenAtHalfwayPoints) {
    // Decimals whose nearest double lies exactly halfway between two floats: rounding
    // through the double would pick the even neighbour, strtof the true nearest one.
    const char* halfway[] = {"1.0000039935112", "-1.0001180768013", "0.25001160800457", "-0.25001360476017",
                             "0.25002221763134"};
    // Counts the samples for which rounding through a double gives another float. At least one has
    // to differ, or the list would not tell the two ways of rounding apart.
    int differs = 0;
    for (const char* text : halfway) {
        const float viaDouble = static_cast<float>(std::strtod(text, nullptr));
        differs += viaDouble != std::strtof(text, nullptr);
    }
    EXPECT_GT(differs, 0);

    std::mt19937 random(7);
    // Up to 14 digits with the point anywhere, so the values run from a single digit to more
    // digits than a float can hold.
    std::uniform_int_distribution<int> digit(0, 9), width(1, 14), point(0, 14);
    std::vector<std::string> values(std::begin(halfway), std::end(halfway));
    for (int i = 0; i < 20000; ++i) {
        // About half the numbers get a minus sign and a tenth an explicit plus; both have to be
        // accepted in a row.
        std::string text = random() % 2 ? "-" : (random() % 5 ? "" : "+");
        // dot counts the digits before the point. 0 leaves the point out, because k + 1 is never
        // 0, and dot equal to n puts it at the end: with n = 3, a dot of 1 gives "1.23" and a dot
        // of 3 gives "123.".
        const int n = width(random), dot = point(random) % (n + 1);
        for (int k = 0; k < n; ++k) text += static_cast<char>('0' + digit(random)) + std::string(k + 1 == dot ? "." : "");
        values.push_back(text);
    }
    std::string text;
    std::vector<float> expected;
    for (const auto& v : values) {
        const float value = std::strtof(v.c_str(), nullptr);
        // A magnitude of 100 or more is no valid row, so such values are left out of both the text
        // and the expected list, which keeps the two in step.
        if (!(std::fabs(value) < 100.0f)) continue;
        // The value stands first and last in the row, so it is read once with a blank after it and
        // once with the line end after it.
        text += v + " 0 " + v + "\n";
        expected.push_back(value);
    }
    CubeLineReader reader(bytesOf(text));
    for (const float value : expected) {
        const CubeLine line = reader.nextCubeLine();
        ASSERT_EQ(line.kind, CubeLine::Kind::row);
        // -0 equals 0 under ==, so a lost sign on a text such as "-0" would show here alone.
        EXPECT_EQ(std::signbit(line.rgb[0]), std::signbit(value));
        EXPECT_EQ(line.rgb[0], value) << line.content;
        EXPECT_EQ(line.rgb[2], value) << line.content;
    }
    // No line may be left over; the reader has consumed as many rows as were written.
    EXPECT_EQ(reader.nextCubeLine().kind, CubeLine::Kind::end);
}

TEST(CubeReader, TokensSplitIntoAtMostFive) {
    const std::string text = "A  B\tC D E  F \nDOMAIN_MIN 0 0 0  \nDOMAIN_MIN 0 0 0 \n";
    CubeLineReader reader(bytesOf(text));
    CubeLine line = reader.nextCubeLine();
    ASSERT_EQ(line.tokenCount, 5);
    // Runs of blanks and tabs between the first four tokens count as one gap.
    EXPECT_EQ(line.tokens[3], "D");
    // The fifth token is the rest of the line as it stands, inner and trailing blanks included.
    EXPECT_EQ(line.tokens[4], "E  F ");
    // The blank after the fourth token ends it; what follows, blanks included, is a
    // fifth token, so a domain line with two trailing blanks has five.
    EXPECT_EQ(reader.nextCubeLine().tokenCount, 5);
    // The single trailing blank is used up in ending the fourth token, so nothing remains for a
    // fifth.
    EXPECT_EQ(reader.nextCubeLine().tokenCount, 4);
}

TEST(CubeReader, OneDimensionalTablesBakeToSixtyFivePoints) {
    const auto two = parseCube1D(bytesOf("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n"));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size, 2);
    const CubeLattice lattice = bakeCube1DTable(*two);
    // 65³ entries × 4 channels × 4 bytes = 4,394,000 bytes.
    ASSERT_EQ(lattice.size() * sizeof(float), 4394000u);
    // Index 32 of 64 steps is the input 0.5, which a line from 0 to 1 returns unchanged.
    EXPECT_EQ(lattice[32 * 4 + 0], 0.5f);                    // red index 32
    // Entry index r + 65 · (g + 65 · b), times four floats. Three different indexes make a swapped
    // axis visible.
    const std::size_t at = (3 + 65 * (7 + 65 * 64)) * 4;      // r 3, g 7, b 64
    EXPECT_EQ(lattice[at + 0], 3.0f / 64);
    EXPECT_EQ(lattice[at + 1], 7.0f / 64);
    EXPECT_EQ(lattice[at + 2], 1.0f);
    EXPECT_EQ(lattice[at + 3], 1.0f);

    // 65 rows are copied exactly; each channel follows its own input only.
    std::string text = "LUT_1D_INPUT_RANGE 0 1\nDOMAIN_MIN 0 0 0\nLUT_1D_SIZE 65\nDOMAIN_MAX 1 1 1\n";
    // Red and green rise at different rates and blue stays constant, so a channel that followed
    // another one's input would give a wrong number.
    for (int i = 0; i < 65; ++i) text += std::to_string(i * 0.01) + " " + std::to_string(i * 0.001) + " 0.3\n";
    const auto baked = bakeCube1D(bytesOf(text));
    ASSERT_TRUE(baked);
    const std::size_t entry = (10 + 65 * (20 + 65 * 30)) * 4;
    // The expected value goes through the same six-decimal text as the file, which is what allows
    // an exact comparison.
    EXPECT_EQ((*baked)[entry + 0], std::strtof(std::to_string(10 * 0.01).c_str(), nullptr));
    EXPECT_EQ((*baked)[entry + 1], std::strtof(std::to_string(20 * 0.001).c_str(), nullptr));
    EXPECT_EQ((*baked)[entry + 2], 0.3f);

    // The loader gives a 65-point cube for any valid length.
    for (int n : {2, 3, 64, 66, 4096, 65536}) {
        // 2 and 65,536 are the ends of the allowed range; 64 and 66 lie on either side of the size
        // that is copied without interpolation.
        const Cube cube = cubeFromText(bytesOf("LUT_1D_SIZE " + std::to_string(n) + "\n" + rows(n)));
        EXPECT_EQ(cube.dimension, 65) << n;
        EXPECT_EQ(cube.data->back(), 1.0f);
        // The last float of the lattice is alpha, so blue lies one before it.
        EXPECT_EQ((*cube.data)[cube.data->size() - 2], 1.0f);  // blue of the last row
        EXPECT_FALSE(cube.transform);
    }
    // A file with no 1D keyword is not a 1D table.
    EXPECT_FALSE(parseCube1D(bytesOf(identity3D(2))));
    // The domain comes before any keyword that tells the kind of table. parseCube1D answers with
    // nothing here and does not throw, although the same kind of line gives an error once the file
    // turns out to be 1D.
    EXPECT_FALSE(parseCube1D(bytesOf("DOMAIN_MIN -1 0 0\nLUT_3D_SIZE 2\n" + rows(8))));
}

TEST(CubeReader, ThreeDimensionalTablesKeepFileOrder) {
    const Cube cube = cubeFromText(bytesOf(identity3D(65)));
    ASSERT_EQ(cube.dimension, 65);
    // 274,625 is 65³, with four floats for each entry.
    ASSERT_EQ(cube.data->size(), 274625u * 4);
    // Red 1, green 2, blue 3, so the values are 1/64, 2/64 and 3/64, written below with the six
    // decimals of the file.
    const std::size_t at = (1 + 65 * (2 + 65 * 3)) * 4;
    EXPECT_EQ((*cube.data)[at + 0], std::strtof("0.015625", nullptr));
    EXPECT_EQ((*cube.data)[at + 1], std::strtof("0.031250", nullptr));
    EXPECT_EQ((*cube.data)[at + 2], std::strtof("0.046875", nullptr));
    EXPECT_EQ((*cube.data)[at + 3], 1.0f);
    // One row past a full table is refused at the largest size too.
    EXPECT_EQ(refusal(identity3D(65) + "0 0 0\n"), M3);

    const CubeTable table = parseCube3D(bytesOf("TITLE \"A look\"\nLUT_3D_SIZE 2\n0 0 0\n"), "custom");
    EXPECT_EQ(table.size, 2);
    EXPECT_EQ(table.title, "A look");
    EXPECT_EQ(table.rowCount(4), 1u);  // an incomplete lattice is the caller's to refuse
    // A size over the limit throws even here, where an incomplete table is let through.
    EXPECT_THROW(parseCube3D(bytesOf("LUT_3D_SIZE 70\n"), "custom"), Problem);
    try {
        parseCube3D(bytesOf("LUT_3D_SIZE 70\n"), "custom");
    } catch (const Problem& problem) {
        // The caller's own sentence is what the Problem carries.
        EXPECT_EQ(problem.message(), "custom");
    }
}

// Parser test files of two independent LUT readers, read through the bounded file
// read as the loader does.
TEST(CubeReader, RealFiles) {
    // Dimension 4 or 2 is the size of a 3D table as stored in the file. A refused file has 0 and
    // the sentence for the first rule it breaks.
    const struct {
        const char* file;
        int dimension;  // 0: refused
        std::string message;
    } cases[] = {
        {"colour-iridas/ACES_Proxy_10_to_ACES.cube", 0, M1},  // values up to 704.3: no data rows
        {"colour-iridas/Colour_Correct.cube", 4, ""},
        {"colour-iridas/RGB_1_0.5_0.25.cube", 4, ""},
        {"colour-iridas/Three_Dimensional_Table.cube", 2, ""},
        {"colour-iridas/Unit.cube", 4, ""},
        {"colour-iridas/Demo.cube", 0, M1},                    // DOMAIN_MAX 1 2 3
        {"colour-iridas/eotf_sRGB_3D.cube", 0, M3},            // a non-unit 3D domain
        {"colour-resolve/ACES_Proxy_10_to_ACES.cube", 0, M1},
        {"colour-resolve/Colour_Correct.cube", 4, ""},
        {"colour-resolve/RGB_1_0.5_0.25.cube", 4, ""},
        {"colour-resolve/Three_Dimensional_Table.cube", 2, ""},
        {"colour-resolve/Unit.cube", 4, ""},
        {"colour-resolve/Demo.cube", 0, M1},                   // LUT_1D_INPUT_RANGE 0 3
        {"colour-resolve/LogC_Video.cube", 0, MC},             // 1D shaper with a 3D cube
        {"colour-resolve/Three_Dimensional_Table_With_Shaper.cube", 0, M1},  // range -0.1 3
        {"colour-resolve/eotf_sRGB_3D.cube", 0, MC},           // a 1D range in a 3D file
        {"ocio/iridas_1d.cube", 0, M1},                        // DOMAIN_MIN -2 1 0
        {"ocio/iridas_3d.cube", 0, M3},                        // DOMAIN_MIN 0 1 0
        {"ocio/resolve_1d3d.cube", 0, M1},                     // range -1 3
    };
    for (const auto& c : cases) {
        const Url url = Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/luts/" + c.file);
        // The size limit is passed as the largest allowed count, one byte under 48,000,000.
        const auto bytes = readBoundedFile(url, 47999999, "Choose a local .cube file smaller than 48 MB.");
        try {
            const Cube cube = cubeFromText(bytes);
            // A file that should be refused but reads after all fails here, because its dimension
            // is not 0.
            EXPECT_EQ(cube.dimension, c.dimension) << c.file;
            EXPECT_EQ(c.message, "") << c.file;
        } catch (const Problem& problem) {
            // The other direction: a file that should read but throws has a dimension other than 0
            // in the table.
            EXPECT_EQ(c.dimension, 0) << c.file << ": " << problem.what();
            EXPECT_EQ(problem.message(), c.message) << c.file;
        }
    }

    // The channel-scaled table keeps red, green and blue apart.
    const auto bytes = readBoundedFile(
        Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/luts/colour-iridas/RGB_1_0.5_0.25.cube"), 47999999, "x");
    const Cube scaled = cubeFromText(bytes);
    // The name stands for the whole lattice; the last entry starts four floats before its end.
    const auto& last = *scaled.data;
    EXPECT_EQ(last[last.size() - 4], 1.0f);
    EXPECT_EQ(last[last.size() - 3], 0.5f);
    EXPECT_EQ(last[last.size() - 2], 0.25f);
    // With four points per axis, entry 3 is full red with no green or blue, so it gives 1 in red
    // and 0 in green.
    EXPECT_EQ(last[(3) * 4], 1.0f);  // r 3, g 0, b 0
    EXPECT_EQ(last[(3) * 4 + 1], 0.0f);
}

}  // namespace
}  // namespace kelmo
