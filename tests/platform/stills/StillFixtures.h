#pragma once
// What the stills tests share beyond the picture writers of support/PictureFiles.h
// and the scratch folder of support/BoxWriter.h.
#include "platform/stills/StillPixels.h"
#include "support/BoxWriter.h"
#include "support/PictureFiles.h"

#include <vector>

namespace kelmo::testing {

// A picture's samples as a plain vector, for comparing with expected values.
template <typename T>
std::vector<T> samplesOf(const StillPixels& pixels) {
    const auto& samples = pixels.as<T>();
    return {samples.begin(), samples.end()};
}

}  // namespace kelmo::testing
