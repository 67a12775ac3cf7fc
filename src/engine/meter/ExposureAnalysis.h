#pragma once
// The luminance histogram and clipping measures of a developed preview, with an
// overlay that marks near-black and near-white pixels with diagonal stripes.
#include <array>
#include <optional>

#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"

namespace kelmo {

struct ExposureAnalysis {
    static constexpr int kBins = 96;
    static constexpr double kLongEdge = 600;

    std::array<double, kBins> histogram{};  // square root of each bin over the fullest bin
    double nearWhite = 0;                   // percent of counted pixels with Y ≥ 250
    double nearBlack = 0;                   // percent with Y ≤ 5
    std::optional<pixel::Bitmap> stripes;   // RGBA8 sRGB overlay of the analysed size

    // Measures a picture at a long edge of at most 600 pixels. Never fails.
    static ExposureAnalysis measure(const pixel::Image& image);
    // Measures a preview already rendered for display (8-bit premultiplied RGBA in
    // sRGB): brought to the same size as measure's by area averaging of its bytes,
    // then measured in the same pass. What the studio runs after every preview.
    static ExposureAnalysis measurePreview(const pixel::Bitmap& preview);
    // Measures an 8-bit premultiplied RGBA bitmap as it is, writing the stripes into it.
    static ExposureAnalysis measureBitmap(pixel::Bitmap bitmap);
};

}  // namespace kelmo
