#pragma once
// Writes an 8-bit RGBA bitmap as a PNG file, for the commands that draw.
#include "platform/pixel/Bitmap.h"

#include <string>

namespace kelmo::tool {

// Throws Problem when the file cannot be written.
void writePng(const pixel::Bitmap& bitmap, const std::string& path);

}  // namespace kelmo::tool
