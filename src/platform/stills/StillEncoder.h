#pragma once
// The still encoder. Writing a rendered picture as a TIFF: 16-bit integer samples (RGBA16 bitmaps) or
// 32-bit float samples (RGBAf bitmaps), with an embedded ICC profile. Opaque pictures
// are written as RGB; others keep their (premultiplied) alpha as associated alpha.
#include "platform/pixel/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelmo {

// Writes `bitmap` to `path` through a temporary file beside it that is renamed into
// place once complete, so a failed write leaves no partial file. Throws Problem.
void writeTiff(const pixel::Bitmap& bitmap, const std::vector<std::uint8_t>& icc, const std::string& path);

}  // namespace kelmo
