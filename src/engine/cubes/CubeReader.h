#pragma once
// Reading the text of a .cube LUT file into the numbers of a colour cube.
//
// A file is read at most twice: first as a 1D table (which is baked into a 65-point
// lattice), and, when it shows no sign of being one, again from the start as a 3D
// table. Accepted: 1D tables of 2 to 65,536 rows and 3D tables of 2 to 65 points per
// side, on the unit input range only. Anything else is refused with one finished
// sentence (a Problem).
#include "engine/cubes/Cube.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo {

inline constexpr std::string_view kCubeRowTooLong = "A .cube data row is too long.";
inline constexpr std::string_view kCube1DRefused = "Use a 1D .cube with 2–65,536 RGB rows and a 0–1 input range.";
inline constexpr std::string_view kCubeCombinedRefused =
    "Combined 1D and 3D LUTs need to be exported as a single 3D .cube.";
// What the loader tells the 3D reading to refuse with.
inline constexpr std::string_view kCube3DRefused =
    "Use a unit-range 1D .cube or a 3D .cube with 2–65 points per side.";

// The numbers of a .cube file as every reading of one parses them, so that a check of
// a file's head and the full reading agree. An integer: an optional sign and decimal
// digits within 64 bits, nothing else. A number: the whole token in the C locale's
// floating-point notation, as strtod reads it ("0", "1.000", "1e0", "-0"), whatever
// the program's locale.
std::optional<std::int64_t> parseCubeInteger(std::string_view token);
std::optional<double> parseCubeNumber(std::string_view token);

// One line of a .cube file: a data row, a list of one to five tokens, or the end.
struct CubeLine {
    enum class Kind { end, row, tokens };
    Kind kind = Kind::end;
    std::array<float, 3> rgb{};                 // a data row: red, green, blue
    std::array<std::string_view, 5> tokens{};   // views into the file's bytes
    int tokenCount = 0;
    std::string_view content;                   // the line without its comment and line end
};

// Walks the lines of a .cube text (after a UTF-8 byte-order mark, if any). Comments
// ("#" to the line end), blank lines and leading blanks are skipped; plain decimal
// rows are read straight from the bytes without building tokens.
class CubeLineReader {
public:
    explicit CubeLineReader(std::span<const std::uint8_t> bytes);
    // Throws Problem(kCubeRowTooLong) for a line of more than 4,096 bytes that is
    // not a plain three-number row.
    CubeLine nextCubeLine();

private:
    const char* begin_;
    const char* end_;
    const char* position_;
};

// A table as read from the text. 1D: `size` rows of (R, G, B). 3D: `size` points per
// side (0 when none was declared) and the rows read so far as (R, G, B, 1), red
// fastest, then green, then blue, exactly as in the file. The input domain of an
// accepted table is always 0..1, so it is not recorded.
struct CubeTable {
    int size = 0;
    std::vector<float> values;
    std::optional<std::string> title;  // the first TITLE or BMD_TITLE line, unquoted

    std::size_t rowCount(int channels) const { return values.size() / static_cast<std::size_t>(channels); }
};

// The 1D reading: the table's rows, nullopt when the file is not a 1D table, or a
// Problem (kCube1DRefused, kCubeCombinedRefused, kCubeRowTooLong).
std::optional<CubeTable> parseCube1D(std::span<const std::uint8_t> bytes);

// Resamples a 1D table to 65 entries and spreads them into a 65-point RGBA lattice
// in which each output channel depends on its own input channel only.
CubeLattice bakeCube1DTable(const CubeTable& table);

// The 1D reading baked: a 65-point lattice of 4,394,000 bytes, or nullopt when the
// file is not a 1D table; fails as parseCube1D does.
std::optional<CubeLattice> bakeCube1D(std::span<const std::uint8_t> bytes);

// The 3D reading: the declared size and the rows, or a Problem carrying `message`
// (or kCubeRowTooLong). Whether the rows fill the lattice is the caller's check.
CubeTable parseCube3D(std::span<const std::uint8_t> bytes, std::string_view message);

// The whole reading of a .cube file's bytes into a Cube: a 1D table baked to 65
// points, else a complete 3D lattice; refusals as above, the 3D ones with
// kCube3DRefused. The cube has no camera transform.
Cube cubeFromText(std::span<const std::uint8_t> bytes);

}  // namespace kelmo
