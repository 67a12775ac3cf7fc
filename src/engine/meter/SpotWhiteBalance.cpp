/*
 * Averages a small window of the camera-converted picture around the picked point and solves two
 * logarithmic equations for warmth and tint. The point goes from frame fractions through the crop
 * to picture coordinates, and the rest of the grade is returned unchanged.
 */
#include "engine/meter/SpotWhiteBalance.h"

#include <algorithm>
#include <cmath>

#include "engine/develop/Develop.h"
#include "engine/develop/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {

Grade spotWhiteBalance(const pixel::Image& source, const Grade& grade,
                       const Engine::CubeLibrary& cubes, double x, double y) {
    const pixel::Image image = Engine::cameraConverted(source, grade, cubes);

    const pixel::Rect extent = image.extent();
    if (grade.crop) {
        auto point = sourcePoint(*grade.crop, {x, y}, extent.width, extent.height);
        x = point.x;
        y = point.y;
    }
    // The picture counts y from the bottom.
    const double cx = extent.x + extent.width * x, cy = extent.y + extent.height * (1 - y);
    // The window runs from cx - 6 to cx + 7, widened to whole pixels: cx = 100 gives 94..107,
    // 100.5 gives 94..108.
    double x0 = std::floor(cx - 6), y0 = std::floor(cy - 6);
    double x1 = std::ceil(cx - 6 + 13), y1 = std::ceil(cy - 6 + 13);
    x0 = std::max(x0, extent.x), y0 = std::max(y0, extent.y);
    x1 = std::min(x1, extent.maxX()), y1 = std::min(y1, extent.y + extent.height);
    // The negated comparisons refuse a NaN coordinate too.
    if (!(x1 > x0) || !(y1 > y0) || extent.isEmpty()) throw Problem("Choose a spot inside the photo");

    float rgba[4] = {0, 0, 0, 0};
    pixel::RenderContext::shared().render(image.areaAverage({x0, y0, x1 - x0, y1 - y0}), {0, 0, 1, 1}, rgba,
                                          sizeof rgba, pixel::PixelFormat::RGBAf, pixel::ColorSpace::linearSRGB());
    const double r = rgba[0], g = rgba[1], b = rgba[2];
    if (std::min({r, g, b}) <= 0.0008 || std::max({r, g, b}) >= 0.99)
        throw Problem("Choose a lighter gray or an unclipped white");
    // Solves log2(b/r) = 1.86w and log2(g/r) = 0.86w + 0.72t, w first because t needs it. For
    // (0.4, 0.4, 0.2), w is about -0.54 and t about 0.64.
    const double w = std::log2(b / r) / 1.86;
    const double t = (std::log2(g / r) - 0.86 * w) / 0.72;
    if (!std::isfinite(w) || !std::isfinite(t) || std::fabs(w) > 1.05 || std::fabs(t) > 1.05)
        throw Problem("That spot is too colorful. Try a neutral gray.");
    Grade result = grade;
    // A result between 1 and 1.05 passes the check above and is stored as 100.
    result.warmth = std::clamp(100 * w, -100.0, 100.0);
    result.tint = std::clamp(100 * t, -100.0, 100.0);
    return result;
}

}  // namespace kelmo
