#pragma once
// Builds ISO-BMFF / QuickTime box trees byte by byte for tests of the clip box walk,
// and a scratch folder to write clips and sidecars into.
#include "platform/core/Url.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmo::test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text);
Bytes join(std::initializer_list<Bytes> parts);
Bytes repeated(const Bytes& part, std::size_t count);
Bytes u32(std::uint32_t value);
Bytes u64(std::uint64_t value);

// A box with a 32-bit size that covers its header and payload.
Bytes box(std::string_view type, const Bytes& payload = {});
// A box whose payload is its children, one after another.
Bytes box(std::string_view type, std::initializer_list<Bytes> children);
// A box whose 32-bit size field is written as given (0 runs to the end of the file).
Bytes boxWithSizeField(std::string_view type, std::uint32_t sizeField, const Bytes& payload = {});
// A box with size field 1 and a 64-bit size: the true size unless one is given.
Bytes largeBox(std::string_view type, const Bytes& payload, std::optional<std::uint64_t> largeSize = {});
// A full box: version 0 and flags 0 before the payload.
Bytes fullBox(std::string_view type, const Bytes& payload);

// A handler box naming `handler` ("mdta", "nrtm", ...).
Bytes hdlr(std::string_view handler);
// A keys box: entries of (namespace, value), key indexes counting from 1.
Bytes keys(const std::vector<std::pair<std::string, std::string>>& entries);
// A keys payload with a chosen entry count, for malformed tables.
Bytes keysPayload(std::uint32_t count, const std::vector<std::pair<std::string, std::string>>& entries);
// An "xml " full box holding the document.
Bytes xmlBox(std::string_view document);
// A QuickTime user-data metadata box with an "mdta" handler and a keys table.
Bytes udtaMetaKeys(const std::vector<std::pair<std::string, std::string>>& entries);
// A top-level metadata box with an "nrtm" handler holding XML documents.
Bytes nrtmMeta(std::initializer_list<std::string_view> documents);
// A small clip start: "ftyp" and an empty "mdat" running to the end.
Bytes plainClip();

// A fresh folder, removed with everything in it at destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string pathOf(std::string_view name) const;
    Url urlOf(std::string_view name) const;
    // Writes the file and returns its URL.
    Url write(std::string_view name, const Bytes& contents) const;
    Url write(std::string_view name, std::string_view contents) const;

private:
    std::string path_;
};

}  // namespace kelmo::test
