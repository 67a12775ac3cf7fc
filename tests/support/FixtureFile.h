#pragma once
// For tests that expect a file to be refused: a missing, empty or placeholder fixture
// is refused too, so they first check that the file they name is really there and
// begins as a file of its kind does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace kelmo::test {

namespace detail {

// Whether `head` holds `magic` at `offset`.
inline bool startsWithAt(std::string_view head, std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.substr(offset, magic.size()) == magic;
}

// Whether the first bytes are those of a file with this (lower-case) extension; false
// for an extension without a known magic number.
inline bool hasMagicOf(std::string_view head, const std::string& extension) {
    using namespace std::string_view_literals;
    const auto tiff = [&] { return startsWithAt(head, 0, "II*\0"sv) || startsWithAt(head, 0, "MM\0*"sv); };
    const auto isoBox = [&](std::initializer_list<std::string_view> types) {
        return std::any_of(types.begin(), types.end(), [&](std::string_view type) { return startsWithAt(head, 4, type); });
    };
    if (extension == "dng" || extension == "arw" || extension == "nef" || extension == "tif" || extension == "tiff")
        return tiff();
    if (extension == "orf") return tiff() || startsWithAt(head, 0, "IIRO") || startsWithAt(head, 0, "IIRS");
    if (extension == "rw2") return startsWithAt(head, 0, "IIU\0"sv);
    if (extension == "raf") return startsWithAt(head, 0, "FUJIFILM");
    if (extension == "crw") return startsWithAt(head, 0, "II") && startsWithAt(head, 6, "HEAPCCDR");
    if (extension == "cr3" || extension == "mp4" || extension == "m4v") return isoBox({"ftyp"});
    if (extension == "mov") return isoBox({"ftyp", "moov", "wide", "free", "mdat"});
    if (extension == "jpg" || extension == "jpeg") return startsWithAt(head, 0, "\xFF\xD8\xFF");
    if (extension == "png") return startsWithAt(head, 0, "\x89PNG\r\n\x1A\n");
    return false;
}

}  // namespace detail

// Success when `path` is a regular file that begins with the magic number of the kind
// its extension names (a TIFF header for a DNG, an "ftyp" box for an MP4, …).
inline ::testing::AssertionResult isFixtureFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return ::testing::AssertionFailure() << path << " is missing";
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) return ::testing::AssertionFailure() << path << " is empty";
    std::string head(16, '\0');
    std::ifstream file(path, std::ios::binary);
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(std::size_t(file.gcount()));
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (!detail::hasMagicOf(head, extension))
        return ::testing::AssertionFailure() << path << " does not begin as a ." << extension << " file does";
    return ::testing::AssertionSuccess();
}

}  // namespace kelmo::test
