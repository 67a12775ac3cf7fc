/*
 * Finds a decoded frame's brightness samples and describes their layout so that a reader can walk
 * them without knowing the pixel format. frameLuma picks the road from the format's descriptor: a
 * luma or grey component is pointed at where it lies, while RGB, palette and Bayer formats go
 * through rgbLuma, which has swscale make a grey picture. On both roads the result's keep member
 * owns the memory that data points into, so the samples last as long as the result or a copy of
 * it.
 */
#include "platform/media/FrameLuma.h"

#include "platform/media/FFmpegSupport.h"
#include "platform/media/FrameAccess.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <vector>

namespace kelmo {

namespace {

// An 8-bit grey picture converted from an RGB-coded frame.
struct MadeLuma {
    DecodedFrame frame;
    std::vector<std::uint8_t> samples;
};

std::optional<FrameLuma> rgbLuma(const DecodedFrame& decoded, const AVFrame* f) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    if (!sws_isSupportedInput(format)) return std::nullopt;
    // Source and destination sizes are equal, so only the pixel format is converted.
    SwsContext* context = sws_getContext(f->width, f->height, format, f->width, f->height, AV_PIX_FMT_GRAY8,
                                         SWS_POINT, nullptr, nullptr, nullptr);
    if (!context) return std::nullopt;
    auto made = std::make_shared<MadeLuma>();
    made->frame = decoded;
    made->samples.resize(static_cast<std::size_t>(f->width) * f->height);
    std::uint8_t* out[4] = {made->samples.data(), nullptr, nullptr, nullptr};
    int outStride[4] = {f->width, 0, 0, 0};
    const int rows = sws_scale(context, f->data, f->linesize, 0, f->height, out, outStride);
    sws_freeContext(context);
    // A conversion that stopped short counts as none, so no partly filled picture is handed out.
    if (rows != f->height) return std::nullopt;
    FrameLuma luma;
    luma.data = made->samples.data();
    luma.bytesPerRow = f->width;
    luma.width = f->width;
    luma.height = f->height;
    // Moving the shared pointer leaves the vector where it is, so the data pointer taken above
    // stays good.
    luma.keep = std::move(made);
    return luma;
}

}  // namespace

std::optional<FrameLuma> frameLuma(const DecodedFrame& decoded) {
    if (decoded.empty()) return std::nullopt;
    const AVFrame* f = media::FrameAccess::frame(decoded);
    if (!f || f->width <= 0 || f->height <= 0) return std::nullopt;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_FLOAT)))
        return std::nullopt;
    const bool rgb = (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BAYER)) != 0;
    if (rgb) return rgbLuma(decoded, f);
    const AVComponentDescriptor& y = d->comp[0];
    if (y.depth < 8 || y.depth > 16 || !f->data[y.plane]) return std::nullopt;
    FrameLuma luma;
    // A sample needs two bytes once its top bit lies above bit 7, whether through its depth or its
    // shift.
    luma.bytesPerSample = y.depth > 8 || y.shift + y.depth > 8 ? 2 : 1;
    // Packed layouts with samples smaller than a byte, or spread over words of
    // other sizes, are left to the RGB road's converter.
    if (y.step < luma.bytesPerSample) return rgbLuma(decoded, f);
    luma.data = f->data[y.plane] + y.offset;
    luma.bytesPerRow = f->linesize[y.plane];
    luma.width = f->width;
    luma.height = f->height;
    luma.step = y.step;
    luma.bigEndian = luma.bytesPerSample == 2 && (d->flags & AV_PIX_FMT_FLAG_BE);
    // Ten bits stored from bit 6 up give 6 + 10 − 8 = 8, and ten bits from bit 0 give 2.
    luma.shift = y.shift + y.depth - 8;
    luma.keep = std::make_shared<DecodedFrame>(decoded);
    return luma;
}

}  // namespace kelmo
