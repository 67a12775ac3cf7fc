#pragma once
// The values shared by every part of the program that grades or renders pictures:
// the sRGB and Rec.709 colour spaces that cubes and looks are applied in, and the one
// render context. Each is created once, on first use, safely from any thread.
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo::Engine {

// The sRGB space look cubes are applied in.
const pixel::ColorSpace& sRGBColorSpace();
// Rec.709: Rec.709 primaries with the BT.709 curve (video's 709 space).
const pixel::ColorSpace& rec709ColorSpace();
// The program-wide render context: extended linear sRGB working space, no cached
// intermediates, on the shared thread pool.
pixel::RenderContext& rasterContext();

}  // namespace kelmo::Engine
