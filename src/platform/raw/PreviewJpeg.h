#pragma once
// Decodes the JPEG preview embedded in a RAW file for a thumbnail, through the stills
// layer's JPEG reader (scaled DCT decode, orientation applied).
#include "platform/raw/RawBitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelmo {

// The preview as 8-bit RGBA whose longer side is at most `maxPixelSize` (never
// enlarged), with the orientation its own Exif header records applied (LibRaw writes
// the RAW file's orientation there when the camera's preview has none). None when
// the bytes are not a decodable JPEG, `maxPixelSize` is not positive, or the JPEG
// claims more than 256,000,000 pixels.
std::optional<RawBitmap8> decodePreviewJpeg(const std::uint8_t* data, std::size_t size, int maxPixelSize);

// The Exif orientation (1...8) recorded in a JPEG's APP1 segment body ("Exif\0\0"
// followed by a TIFF header); 1 when there is none or it cannot be read.
int previewExifOrientation(const std::uint8_t* app1, std::size_t size);

}  // namespace kelmo
