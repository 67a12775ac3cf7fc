/*
 * Walks ISO media boxes built in memory and checks which are found, with what bounds and at what
 * cost. A BoxWalker reads through a callback and counts headers against a budget that its walks
 * and single lookups share; boxIn parses the same layout from bytes already held. The malformed
 * cases share one rule: the walk stops at the first box whose size cannot be right and keeps those
 * found before it.
 */
#include "platform/media/BoxWalker.h"

#include "support/BoxWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using test::box;
using test::Bytes;
using test::join;

// The first letter sits in the highest byte, hence the shift by 24 for i = 0 down to 0 for i = 3.
std::string typeText(std::uint32_t type) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(type >> (24 - 8 * i));
    return text;
}

// The returned reader refers to `file` without copying it, so the bytes must outlive the walker.
ReadAt readerOf(const Bytes& file) {
    return [&file](std::uint64_t offset, void* into, std::size_t size) {
        // Comparing with what is left after `offset` avoids the sum offset + size, which could
        // wrap around. A read that does not fit fails whole and copies nothing.
        if (offset > file.size() || size > file.size() - offset) return false;
        std::memcpy(into, file.data() + offset, size);
        return true;
    };
}

// The types of the boxes at the top of `file`, walked with `budget`.
std::vector<std::string> topTypes(const Bytes& file, std::size_t budget = 100, std::size_t* counted = nullptr) {
    BoxWalker walker(readerOf(file), file.size(), budget);
    std::vector<std::string> types;
    walker.walk(0, file.size(), [&](const IsoBox& found) { types.push_back(typeText(found.type)); });
    if (counted) *counted = walker.counted();
    return types;
}

using Types = std::vector<std::string>;

TEST(BoxWalker, WalksSiblingsAndNestedBoxesWithTheirBounds) {
    const Bytes file = join({box("ftyp", Bytes(8)), box("moov", {box("mvhd", Bytes(4)), box("udta")})});
    BoxWalker walker(readerOf(file), file.size(), 100);
    std::vector<IsoBox> top;
    walker.walk(0, file.size(), [&](const IsoBox& found) { top.push_back(found); });
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].type, fourCC("moov"));
    // An 8-byte header and 8 bytes of contents put the end of "ftyp" at 16; the payload of "moov"
    // follows its own 8-byte header at 24.
    EXPECT_EQ(top[1].start, 16u);
    EXPECT_EQ(top[1].payload, 24u);
    EXPECT_EQ(top[1].end, file.size());
    Types children;
    walker.walk(top[1].payload, top[1].end, [&](const IsoBox& found) { children.push_back(typeText(found.type)); });
    EXPECT_EQ(children, (Types{"mvhd", "udta"}));
    // Two boxes at the top and two inside "moov": separate walks add to one count.
    EXPECT_EQ(walker.counted(), 4u);
}

TEST(BoxWalker, SizeFieldsOfZeroAndOneAndSizesThatDoNotFit) {
    struct Case {
        const char* what;
        Bytes file;
        Types expected;
    };
    // The large "moov" is 16 bytes of header and 5 of contents, 21 in all. A stated size of 15 is
    // therefore too small even for the header, and 22 reaches one byte past the end. In the same
    // way the bare 8-byte box fails with 7 and with 9.
    const std::vector<Case> cases = {
        {"a size of 0 runs to the end", join({box("ftyp"), test::boxWithSizeField("mdat", 0, Bytes(20))}),
         {"ftyp", "mdat"}},
        {"a 64-bit size", join({test::largeBox("moov", Bytes(5)), box("free")}), {"moov", "free"}},
        {"a 64-bit size below its header", join({box("free"), test::largeBox("moov", Bytes(5), 15)}), {"free"}},
        {"a 64-bit size past the end", join({box("free"), test::largeBox("moov", Bytes(5), 22)}), {"free"}},
        {"a 64-bit size without its 16-byte header",
         join({box("free"), test::u32(1), test::bytes("moov"), Bytes(4)}), {"free"}},
        {"a 32-bit size below its header", join({box("free"), test::boxWithSizeField("moov", 7)}), {"free"}},
        {"a 32-bit size past the end", join({test::boxWithSizeField("moov", 9)}), {}},
        {"fewer than 8 bytes left", join({box("free"), Bytes(7)}), {"free"}},
    };
    for (const Case& c : cases) EXPECT_EQ(topTypes(c.file), c.expected) << c.what;
}

TEST(BoxWalker, EveryHeaderReadCountsAgainstTheBudget) {
    const Bytes file = test::repeated(box("free"), 10);
    std::size_t counted = 0;
    EXPECT_EQ(topTypes(file, 4, &counted).size(), 4u);
    EXPECT_EQ(counted, 4u);
    EXPECT_EQ(topTypes(file, 100, &counted).size(), 10u);
    EXPECT_EQ(counted, 10u);  // the end of the file costs no read

    // Boxes parsed from memory share the budget.
    BoxWalker walker(readerOf(file), file.size(), 3);
    EXPECT_TRUE(walker.count());
    EXPECT_TRUE(walker.boxAt(0, file.size()));
    EXPECT_TRUE(walker.count());
    // Two calls to count() and one header have used up the budget of 3, so this box is refused
    // although it is well formed.
    EXPECT_FALSE(walker.boxAt(8, file.size()));
    EXPECT_FALSE(walker.count());
}

TEST(BoxWalker, ContentsAreReadWholeWithinTheirLimit) {
    const Bytes file = join({box("free", test::bytes("abcdef")), box("udta")});
    BoxWalker walker(readerOf(file), file.size(), 10);
    const auto first = walker.boxAt(0, file.size());
    ASSERT_TRUE(first);
    EXPECT_EQ(walker.contents(*first, 6), test::bytes("abcdef"));
    // The limit is inclusive, and contents over it are refused rather than cut short.
    EXPECT_FALSE(walker.contents(*first, 5));
    const auto empty = walker.boxAt(first->end, file.size());
    ASSERT_TRUE(empty);
    // No contents is still a result: an empty value, unlike the missing one above.
    EXPECT_EQ(walker.contents(*empty, 0), Bytes{});
    // A file that no longer holds what its header promised.
    const Bytes cut(file.begin(), file.begin() + 10);
    // The walker is told the old size while the reader holds 10 bytes. The contents start at byte
    // 8, so only 2 of the 6 are there and the read fails.
    BoxWalker shrunk(readerOf(cut), file.size(), 10);
    EXPECT_FALSE(shrunk.contents(*first, 6));
}

TEST(BoxWalker, AReadThatThrowsEndsTheWalkWithItsException) {
    BoxWalker walker([](std::uint64_t, void*, std::size_t) -> bool { throw std::runtime_error("gone"); }, 64, 10);
    EXPECT_THROW(walker.walk(0, 64, [](const IsoBox&) {}), std::runtime_error);
}

TEST(BoxIn, ParsesBoxesHeldInMemory) {
    // "hdlr" takes bytes 0 to 12, "keys" 12 to 30 with its 16-byte header, and "ilst" 30 to 38;
    // its size of 0 means it runs to the end of the data.
    const Bytes data = join({box("hdlr", Bytes(4)), test::largeBox("keys", Bytes(2)), test::boxWithSizeField("ilst", 0)});
    const auto hdlr = boxIn(data.data(), data.size(), 0);
    ASSERT_TRUE(hdlr);
    EXPECT_EQ(hdlr->type, fourCC("hdlr"));
    EXPECT_EQ(hdlr->payloadSize(), 4u);
    const auto keys = boxIn(data.data(), data.size(), hdlr->end);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->payload - keys->start, 16u);
    const auto list = boxIn(data.data(), data.size(), keys->end);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->end, data.size());
    EXPECT_FALSE(boxIn(data.data(), data.size(), list->end));
    // An offset beyond the data must give nothing too; subtracting it from the size without a
    // check would wrap to a huge remainder.
    EXPECT_FALSE(boxIn(data.data(), data.size(), data.size() + 4));
    EXPECT_FALSE(boxIn(data.data(), 10, 0));  // the box overruns what is held
}

}  // namespace
}  // namespace kelmo
