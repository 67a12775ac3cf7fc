#pragma once
// The white-balance pick: the warmth and tint that make a picked spot of the shot
// neutral, measured after its camera conversion and through its crop.
#include <string>
#include <unordered_map>

#include "engine/develop/Looks.h"
#include "records/Grade.h"
#include "platform/pixel/Image.h"

namespace kelmo {

// (x, y) is the picked point in fractions of the shown frame, (0, 0) at its top left.
// Returns `grade` with warmth and tint replaced; throws Problem when the spot lies
// outside the picture, is too dark or clipped, or is too colourful.
Grade spotWhiteBalance(const pixel::Image& image, const Grade& grade,
                       const Engine::CubeLibrary& cubes, double x, double y);

}  // namespace kelmo
