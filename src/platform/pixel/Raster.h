#pragma once
// Flattening a recipe into memory once, so that what is drawn from it again never
// runs the recipe (or reads its file) a second time.
#include "platform/pixel/Image.h"

#include <optional>

namespace kelmo::pixel {

// `image` rendered over its extent on the shared context into half-float RGBA in
// extended linear sRGB, so values below 0 and above 1 survive, as a picture backed
// by that bitmap (8 bytes a pixel) with its origin at (0, 0). None when the extent is
// empty or infinite or rendering fails.
std::optional<Image> rasterizeHalfFloat(const Image& image);

}  // namespace kelmo::pixel
