#pragma once
// Decoded still pixels as a picture of the pixel engine, in the working space.
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"
#include "platform/stills/StillInfo.h"
#include "platform/stills/StillPixels.h"

namespace kelmo {

// Pixels the pixel engine reads as they are: sRGB code values (no profile) in 8 or 16
// bits, decoded to linear light through a table while they are read. Anything else
// goes through the colour management of the stills layer first.
bool readsAsSRGB(const StillPixels& pixels);

// The picture as an image (straight alpha) of the working space; the pixels are
// moved into it, converted through their profile first unless readsAsSRGB. Its
// colour space is sRGB for sRGB code values, the working space otherwise.
pixel::Image stillImage(StillPixels pixels);

// The colour space stillImage gives the full-size picture of a file with this header.
pixel::ColorSpace stillColorSpace(const StillInfo& info);

}  // namespace kelmo
