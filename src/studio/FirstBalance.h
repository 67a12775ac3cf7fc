#pragma once
// The automatic balance a new item receives from its first decode.
#include <optional>

#include "records/Frame.h"
#include "engine/meter/Meter.h"
#include "platform/pixel/Image.h"

namespace kelmo {

// A grade for an item that still waits for its balance (none otherwise): exposure
// from the meter's key, warmth and tint from its neutral areas when they are reliable,
// and a gentle default tone.
std::optional<Grade> firstBalance(const Frame& item, const pixel::Image& image);

}  // namespace kelmo
