#pragma once
// The conversion from rendered R′G′B′ to the Y′CbCr an encoder takes: 16-bit RGBA
// code values (already carrying the output's transfer curve) become Rec. 709
// limited-range 4:2:0 Y′CbCr of the picture's depth; each chroma sample comes from
// the mean of its 2 × 2 block of R′G′B′. Runs rows in parallel on the shared pool,
// in vector code where the processor has AVX2. The way back from a decoded frame is
// convertFrame (FrameConversion.h).
#include "platform/dispatch/Cancellation.h"
#include "platform/media/VideoPicture.h"

#include <cstddef>
#include <cstdint>

namespace kelmo {

namespace pixel {
class ColorSpace;
class Image;
class RenderContext;
}  // namespace pixel

// `rgba` holds picture.width() × picture.height() pixels, rows `rowBytes` apart;
// alpha is ignored.
void convertToYCbCr(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, VideoPicture& picture);

// Renders `image` over (0, 0, picture.width(), picture.height()) encoded in `space`
// as 16-bit RGBA and converts it as convertToYCbCr does (the same codes), a few rows
// at a time while each band is still in the cache, without a whole rendered picture
// between the two. Throws Cancelled, the picture half written, once `cancel` is.
void renderToYCbCr(const pixel::RenderContext& context, const pixel::Image& image, const pixel::ColorSpace& space,
                   VideoPicture& picture, const CancellationToken& cancel = CancellationToken::none());

// The limited-range Rec. 709 codes of one R′G′B′ colour (each 0..1) at `bits`:
// Y′, Cb, Cr, rounded and clamped to the code range. The per-pixel rule of
// convertToYCbCr, for checks.
void ycbcrCodes(double r, double g, double b, int bits, int codes[3]);

}  // namespace kelmo
