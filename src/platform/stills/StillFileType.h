#pragma once
// The still picture formats we read, told apart by their first bytes, never by the
// file's name.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelmo {

enum class StillFileType { unknown, jpeg, png, tiff, heif, webp };

// How many leading bytes detectStillFileType wants to see (fewer is fine for a short file).
inline constexpr std::size_t kStillSignatureBytes = 64;

StillFileType detectStillFileType(std::span<const std::uint8_t> head);

std::string_view stillFileTypeName(StillFileType format);

}  // namespace kelmo
