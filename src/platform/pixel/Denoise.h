#pragma once
// The spatial noise filter's stages run as one step of a recipe: per tile, the
// picture is read once over the reach of every stage and taken through them in
// planar floats (3 × 3 median, one or two edge-keeping smoothings, a chroma blur
// mixed in around the smoothed picture's own luma, a mix back into the original),
// instead of as a chain of separate filters that each fill and keep a tile of their
// own. The values are those of the separate filters (Image::median, noiseReduced,
// blurred, dissolved and a colour matrix) up to float rounding.
#include <optional>

#include "platform/pixel/Image.h"

namespace kelmo::pixel {

struct DenoiseStages {
    // Share of the 3 × 3 median mixed into the picture (≥ 1: the median alone); none
    // skips the median.
    std::optional<double> medianAmount;
    // The first edge-keeping smoothing's noise level (Image::noiseReduced, sharpness 0).
    double noiseLevel = 0;
    // A second smoothing of the first one's result and how much of it is mixed in.
    std::optional<double> secondLevel;
    double secondAmount = 0;
    // F: the result keeps the smoothed picture's luma; its chroma is (1 − F) of the
    // smoothed picture's plus F of a Gaussian blur (standard deviation `chromaSigma`)
    // of it.
    double chromaShare = 0;
    double chromaSigma = 0;
    // Mix of that result into the prepared picture (≥ 1: the result alone).
    double finalAmount = 1;
};

// How many pixels beyond a pixel the stages read to compute it.
int denoiseReach(const DenoiseStages& stages);

// The stages over `prepared` inside `extent`: an opaque picture with that extent.
// `prepared` must be opaque (alpha 1 wherever it is read) and cover every pixel the
// stages reach beyond the extent (a picture clamped to its extent does); its alpha is
// not read. An empty or infinite extent gives the empty picture.
Image denoisedByStages(const Image& prepared, const Rect& extent, const DenoiseStages& stages);

}  // namespace kelmo::pixel
