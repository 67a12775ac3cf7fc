/*
 * Builds small QuickTime files in memory, box by box, and checks what the metadata reader finds in
 * them. The helpers nest byte strings from the inside out, so each box's size follows from its
 * content, and read() hands the result to the reader through a bounds-checked callback. Items come
 * back in file order, for the movie as a list and for tracks under their track ID. The later tests
 * bend sizes, counts and limits to see that the reader stops or skips and still returns what it
 * could parse.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/media/QuickTimeMetadata.h"
#include "support/BoxWriter.h"

namespace kelmo {
namespace {

using test::box;
using test::Bytes;
using test::bytes;
using test::fullBox;
using test::hdlr;
using test::join;
using test::keys;
using test::u32;

// An item-list entry whose type is a key index (or a four-character code).
Bytes item(std::uint32_t code, std::initializer_list<Bytes> values) {
    // The size field counts its own 8 header bytes. The type is passed as a number because a key
    // index such as 1 is stored as the bytes 0 0 0 1, which is no readable name.
    const Bytes payload = join(values);
    return join({u32(static_cast<std::uint32_t>(8 + payload.size())), u32(code), payload});
}

// The value follows an 8-byte header: the type number, then a locale of 0. The types used here are
// 1 for UTF-8, 2 for UTF-16, 13 for JPEG, 21 for a big-endian signed integer and 23 for a 32-bit
// float.
Bytes data(std::uint32_t type, const Bytes& value) { return box("data", join({u32(type), u32(0), value})); }

std::uint32_t code(const char (&s)[5]) {
    // Each character goes through uint8_t first: where char is signed, 0xA9 would otherwise widen
    // to a negative number and set all the higher bits. "\xA9xyz" gives 0xA978797A.
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint8_t(s[3]);
}

Bytes tkhd(std::uint32_t trackID, bool version1 = false) {
    // Version 1 stores its two times in 8 bytes each instead of 4, which moves the track ID from
    // payload offset 12 to 20. A reader that ignored the version would pick up part of a time as
    // the ID.
    if (version1) return box("tkhd", join({u32(0x01000000), u32(0), u32(0), u32(0), u32(0), u32(trackID), Bytes(76, 0)}));
    return box("tkhd", join({u32(0), u32(0), u32(0), u32(trackID), Bytes(68, 0)}));
}

QuickTimeMetadata read(const Bytes& file, QuickTimeMetadataLimits limits = {}) {
    return readQuickTimeMetadata(
        [&](std::uint64_t offset, void* into, std::size_t size) {
            // The offset is tested first so that the subtraction cannot wrap around; offset + size
            // could overflow for a huge size. A range that runs past the end is refused whole,
            // never copied in part.
            if (offset > file.size() || size > file.size() - offset) return false;
            std::memcpy(into, file.data() + offset, size);
            return true;
        },
        file.size(), limits);
}

Bytes movie(std::initializer_list<Bytes> children) {
    // The movie box comes last, so the reader has to step over the media data by its size to reach
    // it.
    return join({box("ftyp", bytes("qt  \0\0\0\0")), box("mdat", Bytes(32, 0)), box("moov", join(children))});
}

TEST(QuickTimeMetadata, ReadsKeyedItemsWithTheirTypes) {
    const Bytes meta = box("meta", {hdlr("mdta"),
                                    keys({{"mdta", "com.apple.proapps.customgamma"},
                                          {"mdta", "capturegamma"},
                                          {"mdta", "number"},
                                          {"mdta", "ratio"},
                                          {"mdta", "name"},
                                          {"mdta", "picture"}}),
                                    box("ilst", {item(1, {data(1, bytes("com.blackmagic-design.camera.filmlog"))}),
                                                 item(2, {data(1, bytes("S-Log3"))}),
                                                 item(3, {data(21, Bytes{0xFF, 0xFB})}),
                                                 item(4, {data(23, Bytes{0x3F, 0xC0, 0x00, 0x00})}),
                                                 item(5, {data(2, Bytes{0x00, 0xE9, 0x00, 0x74, 0xD8, 0x3D, 0xDE, 0x00})}),
                                                 item(6, {data(13, Bytes{0xFF, 0xD8, 0xFF})}),
                                                 item(9, {data(1, bytes("no such key"))}),
                                                 item(0, {data(1, bytes("no such key"))})})});
    // Key indices count from 1, so items 9 and 0 match none of the six keys and are dropped,
    // leaving six results.
    const QuickTimeMetadata found = read(movie({box("mvhd", Bytes(100, 0)), meta}));
    ASSERT_EQ(found.movie.size(), 6u);
    EXPECT_EQ(found.movie[0].identifier(), "mdta/com.apple.proapps.customgamma");
    EXPECT_EQ(found.movie[0].stringValue, "com.blackmagic-design.camera.filmlog");
    EXPECT_EQ(found.movie[0].dataType, 1u);
    EXPECT_EQ(found.movie[1].identifier(), "mdta/capturegamma");
    // The width comes from the value's length: two bytes 0xFFFB are 65531 − 65536 = −5.
    EXPECT_EQ(found.movie[2].stringValue, "-5");
    EXPECT_EQ(found.movie[3].stringValue, "1.5");
    EXPECT_EQ(found.movie[4].stringValue, "ét\xF0\x9F\x98\x80");  // UTF-16 with a surrogate pair
    // An image has no text form, so only its raw bytes are given.
    EXPECT_FALSE(found.movie[5].stringValue);
    EXPECT_EQ(found.movie[5].data, (Bytes{0xFF, 0xD8, 0xFF}));
    EXPECT_TRUE(found.tracks.empty());
}

TEST(QuickTimeMetadata, ReadsUserDataAndTrackMetadata) {
    // User data with an ISO-style meta box (version and flags first) and classic text.
    const Bytes udta = box("udta", {fullBox("meta", join({hdlr("mdta"), keys({{"mdta", "com.apple.quicktime.make"}}),
                                                          box("ilst", {item(1, {data(1, bytes("Apple"))})})})),
                                    join({u32(8 + 4 + 18), u32(code("\xA9xyz")), Bytes{0, 18, 0x15, 0xC7},
                                          bytes("+27.2939+112.6932/")})});
    const Bytes trackMeta = box("meta", {hdlr("mdta"), keys({{"mdta", "com.blackmagic-design.camera.colorscience"}}),
                                         box("ilst", {item(1, {data(1, bytes("Gen 5"))})})});
    // With the mdir handler there is no keys table: the item's type is itself the key, reported in
    // the key space "itsk".
    const Bytes iTunes = box("udta", {box("meta", {hdlr("mdir"), box("ilst", {item(code("\xA9nam"), {data(1, bytes("Title"))})})})});
    // Track 1 has no metadata and must not appear in the map at all. Track 7 uses the version 1
    // header, so finding it under 7 also proves that layout is read.
    const QuickTimeMetadata found = read(movie({box("trak", {tkhd(1), box("mdia", Bytes(16, 0))}),
                                                box("trak", {tkhd(7, true), trackMeta}),
                                                box("trak", {tkhd(9), iTunes}), udta}));
    ASSERT_EQ(found.movie.size(), 2u);
    EXPECT_EQ(found.movie[0].identifier(), "mdta/com.apple.quicktime.make");
    EXPECT_EQ(found.movie[0].stringValue, "Apple");
    EXPECT_EQ(found.movie[1].identifier(), "udta/%A9xyz");
    EXPECT_EQ(found.movie[1].keySpace, "udta");
    // The text entry's own length field says 18, the number of characters here; the 4 bytes of
    // length and language before them must not show up in the value.
    EXPECT_EQ(found.movie[1].stringValue, "+27.2939+112.6932/");

    ASSERT_EQ(found.tracks.size(), 2u);
    ASSERT_EQ(found.tracks.count(7), 1u);
    EXPECT_EQ(found.tracks.at(7)[0].identifier(), "mdta/com.blackmagic-design.camera.colorscience");
    EXPECT_EQ(found.tracks.at(7)[0].stringValue, "Gen 5");
    EXPECT_EQ(found.tracks.at(9)[0].identifier(), "itsk/%A9nam");
}

TEST(QuickTimeMetadata, LargeValuesAreFlaggedAndLargeBoxesSkipped) {
    QuickTimeMetadataLimits limits;
    limits.maxValueBytes = 16;
    limits.maxMetaBoxBytes = 1024;
    const Bytes big = box("meta", {hdlr("mdta"), keys({{"mdta", "xml"}, {"mdta", "small"}}),
                                   box("ilst", {item(1, {data(1, Bytes(100, 'x'))}), item(2, {data(1, bytes("ok"))})})});
    const QuickTimeMetadata found = read(movie({big}), limits);
    ASSERT_EQ(found.movie.size(), 2u);
    // A value over the limit keeps its entry and its true size, but neither bytes nor text, so a
    // caller can tell "too large" from "absent". The limit holds per value: the next item is still
    // read.
    EXPECT_TRUE(found.movie[0].tooLarge);
    EXPECT_EQ(found.movie[0].valueSize, 100u);
    EXPECT_FALSE(found.movie[0].stringValue);
    EXPECT_TRUE(found.movie[0].data.empty());
    EXPECT_EQ(found.movie[1].stringValue, "ok");

    // The first value alone is 100 bytes, so the whole box now exceeds the limit and is passed
    // over without even its small item.
    limits.maxMetaBoxBytes = 64;
    EXPECT_TRUE(read(movie({big}), limits).movie.empty());
}

TEST(QuickTimeMetadata, MalformedFilesGiveWhatParsesAndNeverReadOutside) {
    const Bytes good = box("meta", {hdlr("mdta"), keys({{"mdta", "a"}}), box("ilst", {item(1, {data(1, bytes("A"))})})});
    // A movie box claiming more than the file holds is not walked.
    Bytes truncated = movie({good});
    truncated.resize(truncated.size() - 3);
    EXPECT_TRUE(read(truncated).movie.empty());
    // Children with impossible sizes end the walk of their parent.
    const Bytes broken = box("moov", {test::boxWithSizeField("trak", 4), good});
    EXPECT_TRUE(read(join({box("ftyp", Bytes(8, 0)), broken})).movie.empty());
    // A keys table whose count is larger than its entries, items pointing past it.
    const Bytes lying = box("meta", {hdlr("mdta"), box("keys", test::keysPayload(40, {{"mdta", "a"}})),
                                     box("ilst", {item(1, {data(1, bytes("A"))}), item(2, {data(1, bytes("B"))})})});
    const QuickTimeMetadata partial = read(movie({lying}));
    // The count claims 40 keys but one is there: item 1 resolves, and item 2 has no key and is
    // dropped.
    ASSERT_EQ(partial.movie.size(), 1u);
    EXPECT_EQ(partial.movie[0].stringValue, "A");
    // A data box shorter than its header is skipped.
    const Bytes shortData = box("meta", {hdlr("mdta"), keys({{"mdta", "a"}}), box("ilst", {item(1, {box("data", Bytes{0, 0})})})});
    EXPECT_TRUE(read(movie({shortData})).movie.empty());
    // The number of boxes looked at is bounded: a file of many small boxes stops early.
    Bytes many;
    for (int i = 0; i < 100; ++i) {
        const Bytes f = box("free");
        many.insert(many.end(), f.begin(), f.end());
    }
    QuickTimeMetadataLimits limits;
    limits.maxBoxes = 50;
    // The 100 free boxes use up the allowance of 50 long before the movie box, which is the 103rd
    // at the top level. The next check reads the same bytes under the default limits and does find
    // the item.
    EXPECT_TRUE(read(join({many, movie({good})}), limits).movie.empty());
    EXPECT_EQ(read(join({many, movie({good})})).movie.size(), 1u);
    // Nothing at all.
    EXPECT_TRUE(read(Bytes{}).movie.empty());
}

TEST(QuickTimeMetadata, NotesDataReferencesOutsideTheFile) {
    auto trackWith = [](const Bytes& entries, std::uint32_t count) {
        return box("trak", {tkhd(1), box("mdia", {box("minf", {box("dinf", {fullBox("dref", join({u32(count), entries}))})})})});
    };
    const Bytes withoutFlag = fullBox("url ", {});
    const Bytes selfContained = box("url ", u32(1));  // flag 1: the data is in this file
    EXPECT_FALSE(read(movie({trackWith(selfContained, 1)})).externalData);
    EXPECT_TRUE(read(movie({trackWith(join({box("url ", join({u32(0), bytes("http://example.com/a.mov")}))}), 1)})).externalData);
    // One outside entry is enough, even after a self-contained one, so the reader cannot stop at
    // the first reference.
    EXPECT_TRUE(read(movie({trackWith(join({selfContained, box("alis", u32(0))}), 2)})).externalData);
    // The cleared flag decides by itself: this entry carries no address and still counts as
    // external.
    EXPECT_TRUE(read(movie({trackWith(withoutFlag, 1)})).externalData);
}

TEST(QuickTimeMetadata, IdentifiersEscapeBytesOutsidePrintableASCII) {
    MetadataItem item;
    item.keySpace = "udta";
    // The literal is split because a hex escape takes every hex digit that follows: "\xA9day"
    // would read d and a as part of the number.
    item.key = "\xA9" "day";
    EXPECT_EQ(item.identifier(), "udta/%A9day");
    item.keySpace = "mdta";
    // The percent sign is escaped too, as %25, so that a real one cannot be mistaken for the start
    // of an escape. The slash and the space are printable and stay.
    item.key = "50%/x y";
    EXPECT_EQ(item.identifier(), "mdta/50%25/x y");
}

}  // namespace
}  // namespace kelmo
