// The JPEG header walk against libjpeg-turbo's own header read, which it stands in
// for: the same verdict and size for real files, for every way of cutting a file
// short, for a table of damaged and unusual headers, for random damage, and for
// segments that straddle the reads of a file.
#include "platform/stills/JpegHeader.h"

#include "platform/stills/StillDecoder.h"

#include "support/BoxWriter.h"
#include "support/PictureFiles.h"

#include <gtest/gtest.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// libjpeg's verdict: its header read succeeds on an 8-bit file within the still limits.
std::optional<StillSize> libjpegSize(const Bytes& bytes) {
    // The manager has to stay the first member: libjpeg hands back only a pointer to it, and the
    // error handler casts that pointer to the whole struct to find the jump buffer.
    struct Errors {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.manager);
    // libjpeg does not expect error_exit to return, and its default handler ends the process. The
    // jump goes back to the setjmp below instead.
    errors.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<Errors*>(common->err)->jump, 1); };
    errors.manager.output_message = [](j_common_ptr) {};
    std::optional<StillSize> size;
    // A jump comes back here with 1 and falls through to the destroy call. The size is set only
    // after the last libjpeg call that can jump, so any error leaves it empty. An empty buffer is
    // an error too, which covers the cut at length 0.
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
        // TRUE makes a file that holds tables but no picture an error rather than a second kind of
        // success.
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.data_precision == 8 &&
            withinStillLimits(info.image_width, info.image_height))
            size = StillSize{StillFileType::jpeg, int(info.image_width), int(info.image_height)};
    }
    jpeg_destroy_decompress(&info);
    return size;
}

std::optional<StillSize> walkedSize(const Bytes& bytes) { return readJpegHeaderSize(StillInput::borrowing(bytes)); }

// A JPEG as its segments up to the scan header, and the rest.
struct Segment {
    // The byte after 0xFF, such as 0xDB for quantisation tables or 0xC0 for a baseline frame.
    std::uint8_t marker;
    // Without the two length bytes, which are worked out again when the file is put together.
    Bytes payload;
};
struct Parsed {
    std::vector<Segment> segments;  // after SOI, up to and without SOS
    Bytes scan;                     // FF DA and everything after it
};

// Splits a well-formed file: it must begin with the two-byte start of image and have no fill bytes
// or markers without a length before the scan. The scan header has to exist, or at() throws when
// it runs off the end.
Parsed parse(const Bytes& bytes) {
    Parsed parsed;
    std::size_t at = 2;
    while (bytes.at(at + 1) != 0xDA) {
        // The length is big-endian and counts its own two bytes but not the marker. For FF DD 00
        // 04 00 04 it is 4, so the payload is the last two bytes and the next segment starts 6
        // further on.
        const std::size_t length = std::size_t(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
        parsed.segments.push_back({bytes[at + 1], Bytes(bytes.begin() + long(at) + 4, bytes.begin() + long(at + 2 + length))});
        at += 2 + length;
    }
    parsed.scan.assign(bytes.begin() + long(at), bytes.end());
    return parsed;
}

// The length is a separate argument so that a caller can write one that disagrees with the
// payload. An honest one is the payload size plus 2.
Bytes segmentBytes(std::uint8_t marker, const Bytes& payload, long length) {
    Bytes out = {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The reverse of parse(). Lengths come from the payloads as they now stand, so an edit that drops
// a byte also lowers the length: a three-component frame with 14 bytes instead of 15 is written
// with length 16, not 17.
Bytes assemble(const Parsed& parsed) {
    Bytes out = {0xFF, 0xD8};
    for (const Segment& segment : parsed.segments) {
        const Bytes one = segmentBytes(segment.marker, segment.payload, long(segment.payload.size()) + 2);
        out.insert(out.end(), one.begin(), one.end());
    }
    out.insert(out.end(), parsed.scan.begin(), parsed.scan.end());
    return out;
}

// Throws when the marker is absent, so an edit aimed at a missing segment cannot pass unnoticed as
// an unchanged file. The reference is good only until segments are inserted or removed.
Segment& first(Parsed& parsed, std::uint8_t marker) {
    for (Segment& segment : parsed.segments)
        if (segment.marker == marker) return segment;
    throw std::runtime_error("no such segment");
}

std::size_t indexOf(const Parsed& parsed, std::uint8_t marker) {
    for (std::size_t i = 0; i < parsed.segments.size(); ++i)
        if (parsed.segments[i].marker == marker) return i;
    throw std::runtime_error("no such segment");
}

// The segment is taken by value, so a copy of one already in the list can be passed in: it is made
// before the insertion moves the elements.
void insertBefore(Parsed& parsed, std::uint8_t marker, Segment segment) {
    parsed.segments.insert(parsed.segments.begin() + long(indexOf(parsed, marker)), std::move(segment));
}

// Raw bytes spliced in before the segment of `marker`, as one segment's payload
// cannot hold them (fill bytes, stray bytes, markers without a length).
Bytes spliceBefore(const Parsed& parsed, std::uint8_t marker, const Bytes& raw) {
    // Two copies are cut at the same index: one keeps the segments ahead of the marker and loses
    // the scan, the other keeps the rest with the scan.
    Parsed before = parsed, after = parsed;
    const std::size_t at = indexOf(parsed, marker);
    before.segments.resize(at);
    before.scan.clear();
    after.segments.erase(after.segments.begin(), after.segments.begin() + long(at));
    Bytes out = assemble(before);
    out.insert(out.end(), raw.begin(), raw.end());
    const Bytes rest = assemble(after);
    // assemble() starts each part with its own start of image, so the second one's two bytes are
    // skipped.
    out.insert(out.end(), rest.begin() + 2, rest.end());
    return out;
}

// Replaces the scan header and keeps the compressed data behind it. The old header takes the two
// marker bytes plus its length, and the new length is the caller's, right or wrong.
Bytes withScanHeader(const Parsed& parsed, const Bytes& header, long length) {
    Parsed changed = parsed;
    const std::size_t oldLength = std::size_t(parsed.scan[2]) << 8 | parsed.scan[3];
    Bytes scan = segmentBytes(0xDA, header, length);
    scan.insert(scan.end(), parsed.scan.begin() + long(2 + oldLength), parsed.scan.end());
    changed.scan = scan;
    return assemble(changed);
}

Bytes sample(const test::JpegSpec& extra = {}) {
    test::JpegSpec spec = extra;
    spec.width = 24;
    spec.height = 16;
    const int components = spec.space == JCS_GRAYSCALE ? 1 : spec.space == JCS_CMYK ? 4 : 3;
    // Samples are one byte for each component, so the data is trimmed to exactly 24 x 16 x
    // components: 1152 bytes for RGB, 384 for grey.
    spec.samples = test::photoLikeRgb(24, 16 * components, 5);
    spec.samples.resize(std::size_t(24 * 16 * components));
    // Orientation 6 asks for a quarter turn, yet the tests expect 24 x 16: the header size is the
    // stored one, before any turning.
    if (spec.exif.empty()) spec.exif = test::exifBlock({.orientation = 6});
    return test::jpegBytes(spec);
}

// The verdicts are compared first and the sizes only when both accept, so a disagreement is
// reported once and no empty optional is read.
void expectSameAsLibjpeg(const Bytes& bytes, const std::string& what) {
    const std::optional<StillSize> theirs = libjpegSize(bytes);
    const std::optional<StillSize> ours = walkedSize(bytes);
    EXPECT_EQ(ours.has_value(), theirs.has_value()) << what;
    if (ours && theirs) {
        EXPECT_EQ(*ours, *theirs) << what;
    }
}

TEST(JpegHeader, RealFilesGiveLibjpegsSize) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KELMO_TEST_DATA) / "photos"))
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    // Without this an empty folder would let the loop below pass having checked nothing.
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::optional<StillInput> input = StillInput::openFile(Url::fromFilePath(file.string()));
        ASSERT_TRUE(input) << file;
        // libjpeg gets the whole file in memory, while the walk below reads the same file through
        // its own input.
        const std::optional<Bytes> bytes = input->readRange(0, std::size_t(input->size()));
        ASSERT_TRUE(bytes) << file;
        const std::optional<StillSize> theirs = libjpegSize(*bytes);
        ASSERT_TRUE(theirs) << file;
        EXPECT_EQ(readJpegHeaderSize(*input), theirs) << file;  // read from the file, past its head
    }
    for (const J_COLOR_SPACE space : {JCS_RGB, JCS_GRAYSCALE, JCS_CMYK})
        for (const bool progressive : {false, true}) {
            const Bytes bytes = sample({.progressive = progressive, .space = space});
            EXPECT_EQ(walkedSize(bytes), (StillSize{StillFileType::jpeg, 24, 16})) << space << progressive;
            expectSameAsLibjpeg(bytes, "space " + std::to_string(space));
        }
}

TEST(JpegHeader, AFileCutShortPassesOnlyWithItsWholeScanHeader) {
    const Bytes whole = sample();
    const Parsed parsed = parse(whole);
    // The offset of FF DA, plus the marker's two bytes, plus the header's length. With three
    // components the length is 12, so the header ends 14 bytes after the scan starts.
    const std::size_t scanHeaderEnd = whole.size() - parsed.scan.size() + 2 + (std::size_t(parsed.scan[2]) << 8 | parsed.scan[3]);
    // Every prefix is tried, from no bytes at all to two bytes of compressed data.
    for (std::size_t length = 0; length <= scanHeaderEnd + 2; ++length) {
        const Bytes cut(whole.begin(), whole.begin() + long(length));
        expectSameAsLibjpeg(cut, "cut at " + std::to_string(length));
        // The scan's last four bytes (the last component's entropy tables, the spectral
        // selection and approximation) are checked only when decoding starts; libjpeg
        // reads its end-of-image filler for them.
        EXPECT_EQ(walkedSize(cut).has_value(), length + 4 >= scanHeaderEnd) << length;
    }
}

TEST(JpegHeader, DamagedAndUnusualHeadersAsLibjpegJudgesThem) {
    const Parsed base = parse(sample());
    const Parsed grey = parse(sample({.space = JCS_GRAYSCALE}));
    // After FF DA, two length bytes and the component count, each component takes two bytes, its
    // id and its tables, which puts the ids at 5, 7 and 9.
    const Bytes scanIds = {base.scan[5], base.scan[7], base.scan[9]};  // the three component ids
    using Edit = std::function<Bytes()>;
    // Each edit works on a fresh copy of the base, so the cases cannot affect one another. The
    // base is held by reference and must outlive the table, as nothing is built until the loop
    // calls the edit.
    const auto edited = [&](std::function<void(Parsed&)> change) {
        return [&base, change] {
            Parsed parsed = base;
            change(parsed);
            return assemble(parsed);
        };
    };
    const auto frameSize = [&](int width, int height) {
        return edited([width, height](Parsed& p) {
            // A frame payload holds the precision, the height, the width, the component count, and
            // then three bytes for each component: id, sampling factors and quantisation table.
            // The height comes before the width, and byte 7 is the first component's sampling.
            Bytes& frame = first(p, 0xC0).payload;
            frame[1] = std::uint8_t(height >> 8), frame[2] = std::uint8_t(height);
            frame[3] = std::uint8_t(width >> 8), frame[4] = std::uint8_t(width);
        });
    };
    const auto frameMarker = [&](std::uint8_t marker) { return edited([marker](Parsed& p) { first(p, 0xC0).marker = marker; }); };
    const auto extraSegment = [&](std::uint8_t marker, Bytes payload) {
        return edited([marker, payload](Parsed& p) { insertBefore(p, 0xC0, {marker, payload}); });
    };
    // Goes in ahead of the first quantisation table, between two whole segments, with no marker or
    // length added.
    const auto raw = [&](Bytes bytes) { return [&base, bytes] { return spliceBefore(base, 0xDB, bytes); }; };
    const auto scan = [&](Bytes header, long length) { return [&base, header, length] { return withScanHeader(base, header, length); }; };
    // One byte for the table's class and index, sixteen counts by code length, then the values.
    // Three codes of one bit cannot exist, yet table 0x13 below is accepted with them: the header
    // read checks the counts against the values, and codes are built only when decoding starts.
    Bytes huffman(1 + 16 + 3, 0);
    huffman[1] = 3;  // three codes of length 1
    // Spreads the total over the counts, at most 255 in each: 300 becomes 255 and 45. No values
    // follow, so the caller adds them where the case needs them.
    const auto withCounts = [&](std::uint8_t index, int total) {
        Bytes table(1 + 16, 0);
        table[0] = index;
        for (int i = 1; i <= 16 && total > 0; ++i) table[std::size_t(i)] = std::uint8_t(std::min(total, 255)), total -= std::min(total, 255);
        return table;
    };

    const struct {
        const char* what;
        Edit bytes;
        bool accepted;
    } cases[] = {
        {"as written", edited([](Parsed&) {}), true},
        {"extended frame", frameMarker(0xC1), true},
        {"arithmetic frame", frameMarker(0xC9), true},
        {"lossless frame", frameMarker(0xC3), false},
        {"hierarchical frame", frameMarker(0xC5), false},
        {"the reserved JPG frame", frameMarker(0xC8), false},
        {"12-bit samples", edited([](Parsed& p) { first(p, 0xC0).payload[0] = 12; }), false},
        {"no width", frameSize(0, 16), false},
        {"no height", frameSize(24, 0), false},
        {"libjpeg's widest", frameSize(65'500, 16), true},
        {"wider than libjpeg reads", frameSize(65'501, 16), false},
        {"more pixels than the still limit", frameSize(65'500, 65'500), false},
        {"a frame length one short", edited([](Parsed& p) { first(p, 0xC0).payload.pop_back(); }), false},
        {"sampling factor 5", edited([](Parsed& p) { first(p, 0xC0).payload[7] = 0x51; }), false},
        {"sampling factor 0", edited([](Parsed& p) { first(p, 0xC0).payload[7] = 0x20; }), false},
        {"two frames", edited([](Parsed& p) { insertBefore(p, 0xC4, first(p, 0xC0)); }), false},
        {"eleven components", edited([](Parsed& p) {
             Bytes& frame = first(p, 0xC0).payload;
             // Eight more components are added to match the count, so the frame's length is right
             // and only the number of components is left to refuse.
             frame[5] = 11;
             for (int c = 3; c < 11; ++c) frame.insert(frame.end(), {std::uint8_t(c + 1), 0x11, 1});
         }), false},
        {"quantisation table 4", extraSegment(0xDB, Bytes(65, 0x04)), false},
        {"a 16-bit quantisation table", extraSegment(0xDB, [] { Bytes t(129, 1); t[0] = 0x12; return t; }()), true},
        {"precision nibble 2", extraSegment(0xDB, [] { Bytes t(129, 1); t[0] = 0x22; return t; }()), true},
        {"a short quantisation table", extraSegment(0xDB, Bytes{0x02, 1, 2, 3, 4, 5}), false},
        {"two quantisation tables in one segment", extraSegment(0xDB, [] { Bytes t(65 + 129, 1); t[0] = 0x01; t[65] = 0x13; return t; }()), true},
        {"an empty quantisation segment", extraSegment(0xDB, Bytes{}), true},
        {"huffman table 4", extraSegment(0xC4, [&] { Bytes t = huffman; t[0] = 0x04; return t; }()), false},
        {"huffman table 0x13", extraSegment(0xC4, [&] { Bytes t = huffman; t[0] = 0x13; return t; }()), true},
        {"huffman table 0x14", extraSegment(0xC4, [&] { Bytes t = huffman; t[0] = 0x14; return t; }()), false},
        {"huffman table 0x21", extraSegment(0xC4, [&] { Bytes t = huffman; t[0] = 0x21; return t; }()), false},
        {"more codes than values", extraSegment(0xC4, withCounts(0, 4)), false},
        {"over 256 codes", extraSegment(0xC4, [&] { Bytes t = withCounts(0, 300); t.resize(t.size() + 300); return t; }()), false},
        {"bytes left after a huffman table", extraSegment(0xC4, [&] { Bytes t = huffman; t.resize(t.size() + 5); return t; }()), false},
        {"restart interval", extraSegment(0xDD, Bytes{0, 4}), true},
        {"restart interval of three bytes", extraSegment(0xDD, Bytes{0, 4, 0}), false},
        {"arithmetic conditioning", extraSegment(0xCC, Bytes{0x00, 0x10, 0x10, 0x05}), true},
        {"arithmetic DC bounds reversed", extraSegment(0xCC, Bytes{0x01, 0x01}), false},
        {"arithmetic table 32", extraSegment(0xCC, Bytes{0x20, 0x05}), false},
        {"arithmetic segment of odd length", extraSegment(0xCC, Bytes{0x00, 0x10, 0x01}), false},
        {"a comment", extraSegment(0xFE, Bytes{'h', 'i'}), true},
        {"a number-of-lines segment", extraSegment(0xDC, Bytes{0, 16}), true},
        {"APP15", extraSegment(0xEF, Bytes(300, 7)), true},
        {"an application segment whose length is 0", raw({0xFF, 0xE3, 0, 0}), true},
        {"an application segment whose length is 1", raw({0xFF, 0xE4, 0, 1}), true},
        {"fill bytes", raw({0xFF, 0xFF, 0xFF}), true},
        {"stray bytes", raw({1, 2, 3, 0xFF, 0x00}), true},
        {"a restart marker", raw({0xFF, 0xD3}), true},
        {"a TEM marker", raw({0xFF, 0x01}), true},
        {"a second start of image", raw({0xFF, 0xD8}), false},
        {"an end of image", raw({0xFF, 0xD9}), false},
        {"marker 0xDE", raw({0xFF, 0xDE, 0, 2}), false},
        {"marker 0xF0", raw({0xFF, 0xF0, 0, 2}), false},
        {"marker 0x02", raw({0xFF, 0x02, 0, 2}), false},
        {"bytes before the start", [&] { Bytes b = assemble(base); b.insert(b.begin(), 0x00); return b; }, false},
        {"a scan header before the frame", edited([](Parsed& p) {
             // The header's payload is its length less 2, taken from after the length bytes. The
             // real scan stays at the end, so the file is wrong only in its order.
             const Bytes header(p.scan.begin() + 4, p.scan.begin() + 4 + (long(p.scan[2]) << 8 | p.scan[3]) - 2);
             insertBefore(p, 0xC0, {0xDA, header});
         }), false},
        {"a scan of one component", scan({1, scanIds[0], 0, 0, 63, 0}, 8), true},
        {"a scan naming no component of the frame", scan({1, 9, 0, 0, 63, 0}, 8), false},
        {"a scan naming one component twice", scan({2, scanIds[0], 0, scanIds[0], 0x11, 0, 63, 0}, 10), false},
        {"a scan naming the components backwards", scan({3, scanIds[2], 0, scanIds[1], 0x11, scanIds[0], 0x11, 0, 63, 0}, 12), false},
        {"a scan of five components", scan({5, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 63, 0}, 16), false},
        {"a scan length one long", scan({3, scanIds[0], 0, scanIds[1], 0x11, scanIds[2], 0x11, 0, 63, 0}, 13), false},
        {"a scan of no component", scan({0, 0, 63, 0}, 6), false},
        {"grey as written", [&] { return assemble(grey); }, true},
    };
    for (const auto& c : cases) {
        const Bytes bytes = c.bytes();
        // The expected verdict is checked against libjpeg as well, so a case that is mistaken
        // about libjpeg shows up apart from a fault in the walk.
        EXPECT_EQ(libjpegSize(bytes).has_value(), c.accepted) << "libjpeg: " << c.what;
        EXPECT_EQ(walkedSize(bytes).has_value(), c.accepted) << c.what;
        expectSameAsLibjpeg(bytes, c.what);
    }
}

TEST(JpegHeader, RandomDamageIsJudgedAsLibjpegJudgesIt) {
    const Bytes whole = sample();
    const Parsed parsed = parse(whole);
    // Damage stops where the scan header ends, because the compressed data behind it does not bear
    // on the size.
    const std::size_t headerEnd = whole.size() - parsed.scan.size() + 2 + (std::size_t(parsed.scan[2]) << 8 | parsed.scan[3]);
    std::size_t tables = 2;  // where the first quantisation table starts
    // Each segment takes its payload plus four bytes of marker and length, counted from just after
    // the start of image.
    for (std::size_t i = 0; i < indexOf(parsed, 0xDB); ++i) tables += 4 + parsed.segments[i].payload.size();
    // The seed is fixed, so a round that fails comes up again on the next run.
    std::mt19937 random(20261228);
    int accepted = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes damaged = whole;
        // One, two or three bytes are changed in turn. The same byte may be hit twice, and a new
        // value may equal the old one, so some rounds do little or no damage.
        const int changes = 1 + round % 3;
        for (int i = 0; i < changes; ++i) {
            // Most damage lands in the tables and frame, where the checks are.
            const std::size_t from = round % 2 ? 2 : tables;
            const std::size_t at = std::uniform_int_distribution<std::size_t>(from, headerEnd - 1)(random);
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            // A quarter of the changes write 0xFF, which can start a marker or make a length huge,
            // a quarter write zero, and the other half write a random byte.
            damaged[at] = kind == 0 ? 0xFF : kind == 1 ? 0x00 : std::uint8_t(random());
        }
        const std::optional<StillSize> theirs = libjpegSize(damaged);
        accepted += theirs.has_value();
        // Comparing the optionals covers both the verdict and the size, so damage to the width or
        // height that is still accepted must be read alike.
        ASSERT_EQ(walkedSize(damaged), theirs) << "round " << round;
    }
    // Both verdicts came up often enough for the agreement to mean something.
    EXPECT_GT(accepted, 200);
    EXPECT_LT(accepted, 3800);
}

TEST(JpegHeader, SegmentsAcrossTheReadsOfAFile) {
    // A comment grows byte by byte, so that the tables, the frame and the scan header
    // after it fall across the end of the first read and of the next.
    test::ScratchFolder folder;
    const Parsed parsed = parse(sample());
    // Steps of 7 from 3800 to 4395 give 86 comment lengths, each shifting everything behind the
    // comment.
    for (std::size_t comment = 3800; comment < 4400; comment += 7) {
        // Zero leaves the second comment out. The other value puts 3796 bytes between the tables
        // and the frame, which moves the frame and the scan header further into the file.
        for (const std::size_t second : {std::size_t(0), std::size_t(4096 - 300)}) {
            Parsed padded = parsed;
            insertBefore(padded, 0xDB, {0xFE, Bytes(comment, 'c')});
            if (second) insertBefore(padded, 0xC0, {0xFE, Bytes(second, 'd')});
            const Bytes bytes = assemble(padded);
            const Url url = folder.write("padded.jpg", bytes);
            const std::optional<StillInput> input = StillInput::openFile(url);
            ASSERT_TRUE(input);
            ASSERT_EQ(readJpegHeaderSize(*input), (StillSize{StillFileType::jpeg, 24, 16})) << comment << " " << second;
            // Only FF DA and the two length bytes are left of the scan. That is ten bytes short of
            // the whole header, more than the four that may be missing, so the file must be
            // refused.
            const Bytes cut(bytes.begin(), bytes.end() - long(parsed.scan.size()) + 4);  // into the scan header
            EXPECT_FALSE(readJpegHeaderSize(*StillInput::openFile(folder.write("cut.jpg", cut)))) << comment;
        }
    }
}

}  // namespace
}  // namespace kelmo
