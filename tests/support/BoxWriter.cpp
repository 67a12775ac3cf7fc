/*
 * Builds box trees in memory from small byte-vector pieces and writes them into a temporary
 * folder. Numbers are written with the highest byte first, and the helpers nest: inner boxes are
 * finished first and become the payload of the outer one, whose size is then computed from it.
 * Sizes and counts can also be given falsely, to make malformed files.
 */
#include "support/BoxWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kelmo::test {

// The view's length decides, so zero bytes inside the text are kept.
Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes repeated(const Bytes& part, std::size_t count) {
    Bytes all;
    for (std::size_t i = 0; i < count; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// For example, 258 becomes 0, 0, 1, 2.
Bytes u32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes u64(std::uint64_t value) {
    return join({u32(static_cast<std::uint32_t>(value >> 32)), u32(static_cast<std::uint32_t>(value))});
}

// A type of another length would shift everything behind it, so short names need their padding, as
// in "xml ".
static Bytes typeCode(std::string_view type) {
    if (type.size() != 4) throw std::invalid_argument("a box type has four bytes");
    return bytes(type);
}

Bytes boxWithSizeField(std::string_view type, std::uint32_t sizeField, const Bytes& payload) {
    return join({u32(sizeField), typeCode(type), payload});
}

// The 8 covers the size field and the type, so a payload of 4 bytes gives a size of 12.
Bytes box(std::string_view type, const Bytes& payload) {
    return boxWithSizeField(type, static_cast<std::uint32_t>(8 + payload.size()), payload);
}

Bytes box(std::string_view type, std::initializer_list<Bytes> children) { return box(type, join(children)); }

// The header takes 16 bytes here: 4 for the size field, 4 for the type and 8 for the large size. A
// payload of 4 gives 20; a given largeSize changes the number written but not the bytes that
// follow.
Bytes largeBox(std::string_view type, const Bytes& payload, std::optional<std::uint64_t> largeSize) {
    return join({u32(1), typeCode(type), u64(largeSize.value_or(16 + payload.size())), payload});
}

Bytes fullBox(std::string_view type, const Bytes& payload) { return box(type, join({u32(0), payload})); }

Bytes hdlr(std::string_view handler) {
    // pre-defined, handler type, three reserved words, an empty name
    return fullBox("hdlr", join({u32(0), typeCode(handler), u32(0), u32(0), u32(0), Bytes{0}}));
}

// The count is written as given and may disagree with the entries. An entry's size includes its
// own 8-byte header, so a value of 5 bytes is written as 13.
Bytes keysPayload(std::uint32_t count, const std::vector<std::pair<std::string, std::string>>& entries) {
    Bytes payload = join({u32(0), u32(count)});
    for (const auto& [space, value] : entries) {
        const Bytes entry = join({u32(static_cast<std::uint32_t>(8 + value.size())), typeCode(space), bytes(value)});
        payload.insert(payload.end(), entry.begin(), entry.end());
    }
    return payload;
}

Bytes keys(const std::vector<std::pair<std::string, std::string>>& entries) {
    // A plain box, because keysPayload() already starts with the version and flags word; fullBox()
    // would write it twice.
    return box("keys", keysPayload(static_cast<std::uint32_t>(entries.size()), entries));
}

Bytes xmlBox(std::string_view document) { return fullBox("xml ", bytes(document)); }

Bytes udtaMetaKeys(const std::vector<std::pair<std::string, std::string>>& entries) {
    // QuickTime's form of "meta" has no version and flags word, so this is a plain box, unlike the
    // one in nrtmMeta().
    return box("udta", {box("meta", {hdlr("mdta"), keys(entries)})});
}

Bytes nrtmMeta(std::initializer_list<std::string_view> documents) {
    Bytes children = hdlr("nrtm");
    for (const auto document : documents) {
        const Bytes xml = xmlBox(document);
        children.insert(children.end(), xml.begin(), xml.end());
    }
    return fullBox("meta", children);
}

// The explicit length of 8 keeps the four zero bytes after the brand. Since "mdat" has size 0 and
// runs to the end of the file, bytes appended to this clip become part of it.
Bytes plainClip() { return join({box("ftyp", bytes(std::string_view("XAVC\0\0\0\0", 8))), boxWithSizeField("mdat", 0)}); }

ScratchFolder::ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so the
    // string must be writable.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelmo-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    // Links in the path are resolved, so it compares equal to paths that were resolved elsewhere.
    path_ = std::filesystem::canonical(pattern).string();
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code is used so that a failed removal does not throw from the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::pathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

Url ScratchFolder::urlOf(std::string_view name) const { return Url::fromFilePath(pathOf(name)); }

Url ScratchFolder::write(std::string_view name, const Bytes& contents) const {
    std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    // A file that could not be opened is caught here too, because the stream is then already in a
    // failed state.
    if (!out) throw std::runtime_error("cannot write a test file");
    return urlOf(name);
}

Url ScratchFolder::write(std::string_view name, std::string_view contents) const {
    return write(name, bytes(contents));
}

}  // namespace kelmo::test
