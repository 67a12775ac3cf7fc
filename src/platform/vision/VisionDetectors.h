#pragma once
// On-device picture analysis over OpenCV: faces (a Haar cascade), salient subjects
// (spectral-residual saliency), and a few scene labels from our own measured rules.
// Every box is in fractions of the picture, origin at the top-left corner, y down
// (the raster's row order).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::vision {

struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double confidence = 0;  // 0 … 1
};

struct Label {
    std::string identifier;  // "person", "sky", "night"
    double confidence = 0;
};

// An 8-bit RGBA raster in sRGB, rows from the top. Not owned.
struct RasterView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t rowBytes = 0;
};

// Each returns none when its detector could not run (no cascade file, a failure
// inside OpenCV), and a possibly empty list when it ran.
std::optional<std::vector<Box>> detectFaces(const RasterView& raster);
std::optional<std::vector<Box>> detectSalientObjects(const RasterView& raster);
std::optional<std::vector<Label>> classifyScene(const RasterView& raster);

}  // namespace kelmo::vision
