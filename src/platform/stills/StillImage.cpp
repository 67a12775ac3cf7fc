/*
 * Turns decoded pixels into an image. Pixels that are neither plain sRGB codes nor already linear
 * go through toWorkingSpace first; the buffer then moves into shared ownership and is described to
 * the image by its sample layout. stillColorSpace answers from the header alone and has to stay in
 * step with that choice.
 */
#include "platform/stills/StillImage.h"

#include "platform/stills/WorkingSpace.h"

#include <memory>

namespace kelmo {

bool readsAsSRGB(const StillPixels& pixels) {
    return pixels.colour == StillColour::encoded && pixels.icc.empty() && pixels.layout() != PixelLayout::rgbaFloat;
}

pixel::Image stillImage(StillPixels pixels) {
    using pixel::ColorSpace;
    using pixel::Image;
    // Encoded float samples are converted even without a profile, because readsAsSRGB refuses
    // floats.
    if (!readsAsSRGB(pixels) && pixels.colour != StillColour::extendedLinearSRGB) pixels = toWorkingSpace(pixels);
    // The image gets this owner along with the raw pointer. Sizes are read from the owner, since
    // the argument has been moved from.
    const auto owner = std::make_shared<const StillPixels>(std::move(pixels));
    const int width = owner->width, height = owner->height;
    const auto rowBytes = static_cast<std::ptrdiff_t>(owner->rowBytes());
    switch (owner->layout()) {
    case PixelLayout::rgba8:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBA8,
                                 ColorSpace::sRGB(), pixel::Alpha::straight);
    case PixelLayout::rgba16:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBA16,
                                 ColorSpace::sRGB(), pixel::Alpha::straight);
    case PixelLayout::rgbaFloat:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBAf,
                                 std::nullopt, pixel::Alpha::straight)
            .withColorSpace(ColorSpace::extendedLinearSRGB());
    }
    return {};
}

pixel::ColorSpace stillColorSpace(const StillInfo& info) {
    return info.icc.empty() && info.bitsPerSample != 32 ? pixel::ColorSpace::sRGB()
                                                         : pixel::ColorSpace::extendedLinearSRGB();
}

}  // namespace kelmo
