/*
 * Turns the text of a .cube file into a lattice. cubeFromText first parses the bytes as a 1D
 * table, which is baked to 65 points per side; when that parser returns nothing, the same bytes
 * are read again from the start as a 3D lattice. Each parser pulls lines from its own
 * CubeLineReader, which sorts them into data rows, tokens and the end of the text. A 1D table that
 * is declared but broken throws, so it is not tried as 3D. Lines hold views into the bytes, which
 * must outlive them.
 */
#include "engine/cubes/CubeReader.h"

#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kelmo {
namespace {

// Limits the content of a line on the general path. readNumber sizes its stack buffer by it as
// well, with one byte more for the terminator.
constexpr std::size_t kMaxLineBytes = 4096;
// 65 points make 64 steps from 0 to 1. The factor 0.015625 in bakeCube1DTable is 1/64 and must
// change together with this.
constexpr int kBakedDimension = 65;

[[noreturn]] void fail(std::string_view message) { throw Problem(std::string(message)); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsContent(char c) { return c == '\n' || c == '\r' || c == '#'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Indexed by the number of fraction digits. Each entry is exact in a double, which the single
// rounding in readPlainDecimal depends on.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A plain decimal number ("-0.25", "1", ".5") read straight from the bytes. Gives up
// (nullptr) on anything else, on 16 or more characters after the sign, on a magnitude
// of 100 or more, and when the double quotient lies exactly halfway between two
// floats: there rounding twice could differ from one correct rounding, and the
// general reader decides. Otherwise the result equals strtof's.
const char* readPlainDecimal(const char* p, const char* end, float& out) {
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* start = p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int fraction = 0;
    while (p < end && isDigit(*p)) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++digits;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            ++digits;
            ++fraction;
            ++p;
        }
    }
    // The length counts the dot, so at most 14 fraction digits remain and the table index stays in
    // range. A longer run of digits may have wrapped the mantissa, which is thrown away here.
    if (digits == 0 || p - start > 15) return nullptr;
    // Both operands are exact (at most 15 digits), so the quotient is the correctly
    // rounded double of the decimal.
    const double value = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    const float single = static_cast<float>(value);
    // Tested after rounding: 99.999999 becomes 100 as a float and is left to the general reader,
    // where readRowValue refuses it by the same limit.
    if (!(single < 100.0f)) return nullptr;
    // Halfway between two floats: the 29 bits a float drops are exactly 1000...0.
    // (Nonzero plain decimals are at least 1e-15, far inside the normal float range.)
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x1FFFFFFFu) == 0x10000000u) return nullptr;
    // The sign is applied last, so "-0" gives negative zero, as strtof does.
    out = negative ? -single : single;
    return p;
}

// Created once and kept for the life of the program. With it the decimal point is a dot whatever
// locale the process has set.
locale_t cLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The general number reader: the whole token in the C locale's notation, as strtof
// and strtod read it, and nothing else.
template <typename T>
std::optional<T> readNumber(std::string_view token) {
    if (token.empty() || token.size() > kMaxLineBytes) return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(token[0]);
    // strtof and strtod would skip leading white space, vertical tab and form feed included, and
    // accept the token.
    if (first == ' ' || (first >= '\t' && first <= '\r')) return std::nullopt;
    // A zero byte would end the copied text early.
    if (token.find('\0') != std::string_view::npos) return std::nullopt;
    char text[kMaxLineBytes + 1];
    std::memcpy(text, token.data(), token.size());
    text[token.size()] = '\0';
    char* stop = nullptr;
    T value;
    if constexpr (std::is_same_v<T, float>) {
        value = ::strtof_l(text, &stop, cLocale());
    } else {
        value = ::strtod_l(text, &stop, cLocale());
    }
    // The number must use up the whole token: "1.5x" stops at the x and is refused.
    if (stop != text + token.size()) return std::nullopt;
    return value;
}

std::optional<float> readRowValue(std::string_view token) {
    const auto value = readNumber<float>(token);
    // Written as a negated comparison so that NaN, which strtof reads from "nan", fails along with
    // infinities and magnitudes of 100 or more.
    if (!value || !(std::fabs(*value) < 100.0f)) return std::nullopt;
    return value;
}

// A decimal integer: an optional sign, digits, nothing else, within 64 bits.
std::optional<std::int64_t> readSize(std::string_view token) {
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    if (i == token.size()) return std::nullopt;
    // Accumulate negatively so the most negative value fits too.
    std::int64_t value = 0;
    for (; i < token.size(); ++i) {
        if (!isDigit(token[i])) return std::nullopt;
        const int digit = token[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. Division rounds toward
        // zero, so the bound is the smallest value for which value * 10 - digit still fits. "33"
        // runs through 0, -3 and -33, and is negated at the end.
        if (value < (INT64_MIN + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The most negative value has no positive counterpart in 64 bits.
        if (value == INT64_MIN) return std::nullopt;
        value = -value;
    }
    return value;
}

// The text of a TITLE line after its keyword, without surrounding quotes.
std::optional<std::string> titleOf(const CubeLine& line) {
    // A bare keyword gives an empty title, which still counts as one; none is kept for text that
    // cannot be used.
    if (line.tokenCount < 2) return std::string();
    const char* from = line.tokens[1].data();
    const char* to = line.content.data() + line.content.size();
    while (to > from && isBlank(to[-1])) --to;
    // Taken from the line's content and not from the tokens, so blanks inside the title survive
    // however many words it has.
    std::string_view text(from, static_cast<std::size_t>(to - from));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    if (text.find('\0') != std::string_view::npos || !isValidUTF8(text)) return std::nullopt;
    return std::string(text);
}

bool isTitle(std::string_view keyword) { return keyword == "TITLE" || keyword == "BMD_TITLE"; }

}  // namespace

std::optional<std::int64_t> parseCubeInteger(std::string_view token) { return readSize(token); }

std::optional<double> parseCubeNumber(std::string_view token) { return readNumber<double>(token); }

CubeLineReader::CubeLineReader(std::span<const std::uint8_t> bytes)
    : begin_(reinterpret_cast<const char*>(bytes.data())), end_(begin_ + bytes.size()), position_(begin_) {
    // Skips a UTF-8 byte order mark, which would otherwise stick to the first keyword.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) position_ += 3;
}

// Leaves position_ on the character that ended the content, a line end or '#', so the next call
// skips the rest of a trailing comment.
CubeLine CubeLineReader::nextCubeLine() {
    CubeLine line;
    const char* p = position_;
    // Blanks, line ends and comment lines.
    for (;;) {
        while (p < end_ && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
        if (p < end_ && *p == '#') {
            while (p < end_ && *p != '\n' && *p != '\r') ++p;
            continue;
        }
        break;
    }
    if (p == end_) {
        position_ = p;
        // The line is returned as it was constructed; the parsers recognise the end by its kind.
        return line;
    }
    const char* start = p;

    // Fast path: three plain decimals separated by blanks, optionally followed by
    // blanks. Exempt from the line limit.
    {
        float rgb[3];
        const char* q = start;
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            if (i > 0) {
                const char* gap = q;
                while (q < end_ && isBlank(*q)) ++q;
                // Numbers must be separated: "0.5.5" reads as 0.5 followed directly by .5 and is
                // no row here.
                if (q == gap) ok = false;
            }
            if (ok) {
                q = readPlainDecimal(q, end_, rgb[i]);
                ok = q != nullptr;
            }
        }
        if (ok) {
            while (q < end_ && isBlank(*q)) ++q;
            // Anything else after the third number sends the line to the general path from its
            // start. In "0 0 1e-3" the plain reader stops at the e, and the general reader then
            // takes the whole token.
            if (q == end_ || endsContent(*q)) {
                line.kind = CubeLine::Kind::row;
                line.rgb = {rgb[0], rgb[1], rgb[2]};
                line.content = std::string_view(start, static_cast<std::size_t>(q - start));
                position_ = q;
                return line;
            }
        }
    }

    while (p < end_ && !endsContent(*p)) ++p;
    position_ = p;
    const std::string_view content(start, static_cast<std::size_t>(p - start));
    if (content.size() > kMaxLineBytes) fail(kCubeRowTooLong);
    line.content = content;

    // Split at blanks into at most five tokens: once the fourth is taken, the rest
    // after the one blank that ended it (blanks included) is the fifth.
    std::size_t pieceStart = 0;
    // A run of blanks yields no empty tokens, because a piece is taken only when it has
    // characters. A fifth token tells the parsers, which compare exact counts, that a line has
    // more than four parts.
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (!isBlank(content[i])) continue;
        const bool took = i > pieceStart;
        if (took) line.tokens[line.tokenCount++] = content.substr(pieceStart, i - pieceStart);
        pieceStart = i + 1;
        if (took && line.tokenCount == 4) break;
    }
    if (pieceStart < content.size()) line.tokens[line.tokenCount++] = content.substr(pieceStart);

    line.kind = CubeLine::Kind::tokens;
    // Rows the fast path gave up on, such as those with exponents. If one value is refused the
    // line stays as tokens, and the parsers judge its first token as a keyword.
    if (line.tokenCount == 3) {
        const auto r = readRowValue(line.tokens[0]);
        const auto g = r ? readRowValue(line.tokens[1]) : std::nullopt;
        const auto b = g ? readRowValue(line.tokens[2]) : std::nullopt;
        if (b) {
            line.kind = CubeLine::Kind::row;
            line.rgb = {*r, *g, *b};
        }
    }
    return line;
}

// Returns nothing as long as the text has not declared itself 1D, and throws once it has. A usual
// 3D file is therefore left at its first data row, before the bulk of its numbers is read.
std::optional<CubeTable> parseCube1D(std::span<const std::uint8_t> bytes) {
    CubeLineReader reader(bytes);
    CubeTable table;
    std::int64_t size = 0;
    bool rangeAccepted = false;
    bool met3D = false;
    bool domainRejected = false;
    bool metDomainMin = false;
    bool metDomainMax = false;
    std::size_t rows = 0;
    // Either 1D keyword commits the text to being a 1D table. From then on no path returns
    // nothing.
    const auto declared = [&] { return size > 0 || rangeAccepted; };

    for (;;) {
        const CubeLine line = reader.nextCubeLine();
        if (line.kind == CubeLine::Kind::end) {
            if (!declared()) return std::nullopt;
            // A range line without a size is refused, and so are too few rows.
            if (size == 0 || static_cast<std::int64_t>(rows) != size) fail(kCube1DRefused);
            table.size = static_cast<int>(size);
            return table;
        }
        if (line.kind == CubeLine::Kind::row) {
            if (!declared()) return std::nullopt;
            // Rows must follow the size line, and one row beyond the declared size is refused as
            // soon as it is met.
            if (size == 0 || static_cast<std::int64_t>(rows) == size) fail(kCube1DRefused);
            table.values.insert(table.values.end(), line.rgb.begin(), line.rgb.end());
            ++rows;
            continue;
        }
        if (line.tokenCount == 0) continue;
        const std::string_view keyword = line.tokens[0];
        if (isTitle(keyword)) {
            // The first usable title wins; one that titleOf rejects leaves room for a later one.
            if (!table.title) table.title = titleOf(line);
            continue;
        }
        if (keyword == "LUT_3D_SIZE" || keyword == "LUT_3D_INPUT_RANGE") {
            if (declared()) fail(kCubeCombinedRefused);
            // Only remembered: a 1D keyword further down then makes the file a refused
            // combination, while a data row hands it to the 3D parser.
            met3D = true;
            continue;
        }
        if (keyword == "LUT_1D_SIZE") {
            if (met3D) fail(kCubeCombinedRefused);
            // A second size line is refused, as is a size after an unacceptable domain line.
            if (domainRejected || size > 0 || line.tokenCount != 2) fail(kCube1DRefused);
            const auto value = readSize(line.tokens[1]);
            // The upper bound also limits the reservation below to 196,608 floats.
            if (!value || *value < 2 || *value > 65536) fail(kCube1DRefused);
            size = *value;
            table.values.reserve(static_cast<std::size_t>(size) * 3);
            continue;
        }
        if (keyword == "LUT_1D_INPUT_RANGE") {
            if (met3D) fail(kCubeCombinedRefused);
            if (rangeAccepted || rows > 0 || line.tokenCount != 3) fail(kCube1DRefused);
            const auto low = readNumber<double>(line.tokens[1]);
            const auto high = readNumber<double>(line.tokens[2]);
            if (!low || !high || *low != 0.0 || *high != 1.0) fail(kCube1DRefused);
            rangeAccepted = true;
            continue;
        }
        if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
            const bool isMin = keyword == "DOMAIN_MIN";
            bool& met = isMin ? metDomainMin : metDomainMax;
            // Each of the two lines may appear once, before any row, with three values that are
            // exactly 0 or exactly 1.
            bool acceptable = !domainRejected && rows == 0 && !met && line.tokenCount == 4;
            for (int k = 1; acceptable && k < 4; ++k) {
                const auto value = readNumber<double>(line.tokens[k]);
                acceptable = value && *value == (isMin ? 0.0 : 1.0);
            }
            met = true;
            if (!acceptable) {
                // Before a size is known, the bad domain is only noted, since the text may turn
                // out to be 3D, where parseCube3D applies its own check.
                if (size > 0) fail(kCube1DRefused);
                domainRejected = true;
            }
            continue;
        }
        // A keyword no rule names, or numbers that make no data row.
        if (declared()) fail(kCube1DRefused);
        return std::nullopt;
    }
}

// Resamples the table to 65 points per channel, then spreads the three curves over a full lattice.
// Expects size rows of three values, as parseCube1D returns them.
CubeLattice bakeCube1DTable(const CubeTable& table) {
    const int n = table.size;
    const float* rows = table.values.data();
    float entries[kBakedDimension][3];
    for (int i = 0; i < kBakedDimension; ++i) {
        // Position in the source table: i/64 of the way through its n - 1 steps. The product is at
        // most 64 * 65535 = 4,194,240, which a float holds exactly, and dividing by 64 loses
        // nothing. With n = 33, i = 1 gives 0.5, midway between rows 0 and 1.
        const float e = static_cast<float>(i * (n - 1)) * 0.015625f;
        const int k = static_cast<int>(e);
        // The last point falls on row n - 1 itself, where k + 1 would lie past the table. Its
        // weight t is 0 there, so the repeated row adds nothing.
        const int k2 = std::min(n - 1, k + 1);
        const float t = e - static_cast<float>(k);
        for (int c = 0; c < 3; ++c) {
            const float a = (1.0f - t) * rows[k * 3 + c];
            const float b = t * rows[k2 * 3 + c];
            entries[i][c] = a + b;
        }
    }
    CubeLattice lattice(Cube::entryCount(kBakedDimension) * 4);
    float* out = lattice.data();
    // Red runs fastest, as the lookup expects. Each output channel depends on its own index alone,
    // so the table acts as three separate curves. The loops write 65³ * 4 = 1,098,500 floats,
    // exactly the size allocated.
    for (int b = 0; b < kBakedDimension; ++b)
        for (int g = 0; g < kBakedDimension; ++g)
            for (int r = 0; r < kBakedDimension; ++r) {
                *out++ = entries[r][0];
                *out++ = entries[g][1];
                *out++ = entries[b][2];
                *out++ = 1.0f;
            }
    return lattice;
}

std::optional<CubeLattice> bakeCube1D(std::span<const std::uint8_t> bytes) {
    const auto table = parseCube1D(bytes);
    if (!table) return std::nullopt;
    return bakeCube1DTable(*table);
}

// Checks each line but not the number of rows at the end, so a table with too few rows, or with no
// size at all, is returned and the caller must compare the count. Failures carry the caller's
// message.
CubeTable parseCube3D(std::span<const std::uint8_t> bytes, std::string_view message) {
    CubeLineReader reader(bytes);
    CubeTable table;
    std::size_t capacity = 0;  // size³ rows once declared
    for (;;) {
        const CubeLine line = reader.nextCubeLine();
        if (line.kind == CubeLine::Kind::end) return table;
        if (line.kind == CubeLine::Kind::row) {
            // The capacity is 0 until the size line, so this refuses rows that come before it as
            // well as rows beyond size³.
            if (table.values.size() >= capacity * 4) fail(message);
            // Stored with alpha 1, four floats per row, so the values can become the lattice
            // without being rearranged.
            table.values.insert(table.values.end(), {line.rgb[0], line.rgb[1], line.rgb[2], 1.0f});
            continue;
        }
        if (line.tokenCount == 0) fail(message);
        const std::string_view keyword = line.tokens[0];
        if (isTitle(keyword)) {
            if (!table.title) table.title = titleOf(line);
            continue;
        }
        if (keyword == "LUT_3D_SIZE") {
            if (line.tokenCount != 2 || table.size != 0) fail(message);
            const auto value = readSize(line.tokens[1]);
            // Bounds the reservation below: 65³ entries at most.
            if (!value || *value < 2 || *value > Cube::kMaxDimension) fail(message);
            table.size = static_cast<int>(*value);
            capacity = Cube::entryCount(table.size);
            table.values.reserve(capacity * 4);
            continue;
        }
        if (keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX") {
            if (line.tokenCount != 4) fail(message);
            const float expected = keyword == "DOMAIN_MIN" ? 0.0f : 1.0f;
            for (int k = 1; k < 4; ++k) {
                // Compared as a float, so 1.00000001 passes for 1; parseCube1D compares doubles
                // and would not accept it.
                const auto value = readNumber<float>(line.tokens[k]);
                if (!value || *value != expected) fail(message);
            }
            continue;
        }
        if (keyword == "LUT_3D_INPUT_RANGE") {
            if (line.tokenCount != 3) fail(message);
            const auto low = readNumber<float>(line.tokens[1]);
            const auto high = readNumber<float>(line.tokens[2]);
            if (!low || !high || *low != 0.0f || *high != 1.0f) fail(message);
            continue;
        }
        // Unlike titles, unknown keywords are not skipped, and a numeric line that makes no row
        // ends here too.
        fail(message);
    }
}

Cube cubeFromText(std::span<const std::uint8_t> bytes) {
    Cube cube;
    // An exception from the 1D attempt passes through to the caller; only an empty result leads on
    // to the 3D parser.
    if (auto lattice = bakeCube1D(bytes)) {
        cube.dimension = kBakedDimension;
        cube.data = std::make_shared<const CubeLattice>(std::move(*lattice));
        return cube;
    }
    CubeTable table = parseCube3D(bytes, kCube3DRefused);
    // The completeness check that parseCube3D leaves open. Empty text arrives here with size 0; a
    // size of 2 needs exactly 8 rows.
    if (table.size <= 0 || table.rowCount(4) != Cube::entryCount(table.size)) fail(kCube3DRefused);
    cube.dimension = table.size;
    // The values are moved, so a large lattice is not copied. The title is not carried into the
    // cube.
    cube.data = std::make_shared<const CubeLattice>(std::move(table.values));
    return cube;
}

}  // namespace kelmo
