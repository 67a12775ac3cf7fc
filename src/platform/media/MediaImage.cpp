/*
 * Wraps decoded pictures and frames as pixel::Image values whose color space comes from the clip's
 * color tags. Everything goes through mediaColorSpace, which gives nothing for tags it cannot
 * express. pictureImage then falls back to Rec. 709, while the two coded variants pass the refusal
 * on to their caller.
 */
#include "platform/media/MediaImage.h"

#include "platform/media/ColorMath.h"

namespace kelmo {

// Settles the transfer curve first, then pairs it with the primaries. Named spaces are tried
// before a custom one is built from chromaticities, so gamma 2.2 with BT.2020 primaries, which
// matches no named pair, takes the custom route.
std::optional<pixel::ColorSpace> mediaColorSpace(const ColorTags& tags) {
    using Kind = pixel::TransferCurve::Kind;
    std::optional<pixel::TransferCurve> curve;
    switch (tags.transfer) {
        // Untagged and unrecognized transfers are treated as Rec. 709 instead of being refused.
        case ColorTransfer::unspecified:
        case ColorTransfer::other:
        case ColorTransfer::bt709:
        case ColorTransfer::bt2020_10:
        case ColorTransfer::bt2020_12: curve = pixel::TransferCurve{Kind::rec709}; break;
        case ColorTransfer::srgb: curve = pixel::TransferCurve{Kind::sRGB}; break;
        case ColorTransfer::linear: curve = pixel::TransferCurve{Kind::linear}; break;
        case ColorTransfer::gamma22: curve = pixel::TransferCurve{Kind::gamma, 2.2}; break;
        case ColorTransfer::gamma28: curve = pixel::TransferCurve{Kind::gamma, 2.8}; break;
        // A transfer not listed above has no curve here. Returning at once is also what lets the
        // code below dereference `curve` unchecked.
        default: return std::nullopt;
    }
    const bool rec709Primaries = ColorMath::isSRGBPrimaries(tags.primaries);
    if (curve->kind == Kind::rec709 && rec709Primaries) return pixel::ColorSpace::rec709();
    if (curve->kind == Kind::rec709 && tags.primaries == ColorPrimaries::bt2020) return pixel::ColorSpace::rec2020();
    if (curve->kind == Kind::sRGB && rec709Primaries) return pixel::ColorSpace::sRGB();
    if (curve->kind == Kind::sRGB && tags.primaries == ColorPrimaries::displayP3) return pixel::ColorSpace::displayP3();
    const auto c = ColorMath::chromaticities(tags.primaries);
    if (!c) return std::nullopt;
    return pixel::ColorSpace::custom(*c, *curve);
}

pixel::ColorSpace clipColorSpace(const ColorTags& tags) {
    return mediaColorSpace(tags).value_or(pixel::ColorSpace::rec709());
}

// A null or empty picture gives an empty image.
pixel::Image pictureImage(std::shared_ptr<const FloatRGBABuffer> picture) {
    if (!picture || picture->empty()) return pixel::Image();
    // Everything needed from the picture is read before it is moved into the image, because the
    // pointer is null afterwards. The pixels themselves stay where they are.
    const float* pixels = picture->data();
    const int width = picture->width(), height = picture->height();
    // The stride is in bytes: 7680 floats a row make 30720.
    const auto rowBytes = static_cast<std::ptrdiff_t>(picture->rowFloats() * sizeof(float));
    const pixel::ColorSpace space = clipColorSpace(picture->sourceColors);
    pixel::Image image = pixel::Image::fromBuffer(std::move(picture), pixels, width, height, rowBytes,
                                                  pixel::PixelFormat::RGBAf, std::nullopt, pixel::Alpha::straight);
    return image.withColorSpace(space);
}

// An empty picture still gives an empty image, so nullopt means just one thing: its colors cannot
// be expressed.
std::optional<pixel::Image> codedPictureImage(std::shared_ptr<const FloatRGBABuffer> picture) {
    if (!picture || picture->empty()) return pixel::Image();
    const std::optional<pixel::ColorSpace> space = mediaColorSpace(picture->sourceColors);
    if (!space) return std::nullopt;
    const float* pixels = picture->data();
    const int width = picture->width(), height = picture->height();
    const auto rowBytes = static_cast<std::ptrdiff_t>(picture->rowFloats() * sizeof(float));
    return pixel::Image::fromBuffer(std::move(picture), pixels, width, height, rowBytes, pixel::PixelFormat::RGBAf,
                                    *space, pixel::Alpha::straight);
}

std::optional<pixel::Image> codedFrameImage(const DecodedFrame& frame, const ConversionOptions& options) {
    ConversionOptions codes = options;
    // Forced on in a copy, whatever the caller's options say.
    codes.codeValues = true;
    const std::shared_ptr<const FrameRows> rows = FrameRows::make(frame, codes);
    if (!rows) return std::nullopt;
    const std::optional<pixel::ColorSpace> space = mediaColorSpace(rows->colors());
    if (!space) return std::nullopt;
    // The lambda holds its own share of `rows`, so the row source lives as long as the image may
    // ask for pixels.
    return pixel::Image::fromRows(rows->width(), rows->height(), *space,
                                  [rows](int x, int y, int n, float* r, float* g, float* b) {
                                      rows->convert(x, y, n, r, g, b);
                                  });
}

}  // namespace kelmo
