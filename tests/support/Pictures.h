#pragma once
// Pictures made by the tests and benchmarks in memory, and what they read back from
// a render: float or half-float RGBA filled from a function, one-colour and
// one-row pictures, and renders into linear working-space floats.
//
// Header-only so that the benchmarks, which do not link the test-support library,
// can use it too.
#include "platform/pixel/Half.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelmo::test {

using Rgba = std::array<float, 4>;
using Rgb = std::array<float, 3>;

// A width × height bitmap, RGBAf or RGBAh, whose pixel (x, y), counted from the top
// left, holds colour(x, y) as given (half floats rounded to nearest). The pixels are
// asked for row by row, left to right.
inline pixel::Bitmap bitmapOf(int width, int height, pixel::PixelFormat format,
                              const std::function<Rgba(int x, int y)>& colour) {
    if (format != pixel::PixelFormat::RGBAf && format != pixel::PixelFormat::RGBAh)
        throw std::invalid_argument("bitmapOf: RGBAf or RGBAh");
    pixel::Bitmap bitmap(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = colour(x, y);
            if (format == pixel::PixelFormat::RGBAf)
                for (int c = 0; c < 4; ++c) bitmap.row<float>(y)[4 * x + c] = p[c];
            else
                for (int c = 0; c < 4; ++c) bitmap.row<std::uint16_t>(y)[4 * x + c] = pixel::floatToHalf(p[c]);
        }
    return bitmap;
}

// A float picture in the working space (untagged) filled as bitmapOf does; the
// values are premultiplied unless `alpha` says otherwise.
inline pixel::Image picture(int width, int height, const std::function<Rgba(int x, int y)>& colour,
                            pixel::Alpha alpha = pixel::Alpha::premultiplied) {
    return pixel::Image::fromBitmap(bitmapOf(width, height, pixel::PixelFormat::RGBAf, colour), std::nullopt, alpha);
}

// An opaque working-space picture of one colour.
inline pixel::Image flatPicture(int width, int height, const Rgb& colour) {
    return picture(width, height, [&](int, int) { return Rgba{colour[0], colour[1], colour[2], 1}; });
}

// Opaque working-space pixels as a picture one pixel high, left to right.
inline pixel::Image rowPicture(const std::vector<Rgb>& pixels) {
    return picture(int(pixels.size()), 1, [&](int x, int) {
        const Rgb& p = pixels[std::size_t(x)];
        return Rgba{p[0], p[1], p[2], 1};
    });
}

// The whole picture drawn as linear float RGBA, top row first.
inline pixel::Bitmap renderLinear(const pixel::Image& image) {
    return pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBAf,
                                                 pixel::ColorSpace::extendedLinearSRGB());
}

// Channel c of pixel (x, y), from the top left, of a float RGBA bitmap.
inline float at(const pixel::Bitmap& bitmap, int x, int y, int c = 0) { return bitmap.row<float>(y)[4 * x + c]; }

// The first `width` pixels of a picture one pixel high drawn by `context`, as linear
// working-space colour.
inline std::vector<Rgb> renderedRow(const pixel::RenderContext& context, const pixel::Image& image, int width) {
    const pixel::Bitmap out =
        context.render(image, {0, 0, double(width), 1}, pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
    std::vector<Rgb> pixels;
    const float* row = out.row<float>(0);
    for (int i = 0; i < width; ++i) pixels.push_back({row[i * 4], row[i * 4 + 1], row[i * 4 + 2]});
    return pixels;
}

}  // namespace kelmo::test
