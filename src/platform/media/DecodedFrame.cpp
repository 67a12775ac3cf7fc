/*
 * Wraps an FFmpeg frame in a shared, read-only state that the accessors query. Frames enter
 * through FrameAccess::make, which settles time, duration and colour tags once, so the accessors
 * only look values up. fromPlanes builds an FFmpeg frame from memory and sends it down the same
 * path. An empty DecodedFrame has no state, so the accessors test for that first and answer with
 * zero, an invalid time or default tags.
 */
#include "platform/media/DecodedFrame.h"

#include "platform/media/FrameAccess.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <cstring>
#include <stdexcept>

namespace kelmo {

// Owns one reference to the FFmpeg frame and drops it with the last DecodedFrame sharing it. The
// pixel descriptor points into FFmpeg's static table and is not freed.
struct DecodedFrame::State {
    AVFrame* frame = nullptr;
    MediaTime time;
    MediaTime duration;
    ColorTags colors;
    const AVPixFmtDescriptor* pixel = nullptr;
    ~State() { av_frame_free(&frame); }
};

namespace media {

DecodedFrame FrameAccess::make(const AVFrame* frame, AVRational timeBase, const ColorTags& fallback,
                               MediaTime duration) {
    auto state = std::make_shared<DecodedFrame::State>();
    // The clone takes a new reference to the same pixel buffers without copying them, so the
    // caller still owns and frees its own frame.
    state->frame = av_frame_clone(frame);
    if (!state->frame) throw std::bad_alloc();
    // FFmpeg's best-effort timestamp copes with missing or disordered stamps, so the raw pts is
    // only the second choice. If both are missing, mediaTime returns an invalid time.
    const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    state->time = mediaTime(pts, timeBase);
    state->duration = frame->pkt_duration > 0 ? mediaTime(frame->pkt_duration, timeBase) : duration;
    ColorTags own = colorTags(frame->color_primaries, frame->color_trc, frame->colorspace, frame->color_range);
    // The fallback fills each field separately, so a frame that states only its matrix keeps it
    // and takes the other three from the track.
    if (own.primaries == ColorPrimaries::unspecified) own.primaries = fallback.primaries;
    if (own.transfer == ColorTransfer::unspecified) own.transfer = fallback.transfer;
    if (own.matrix == ColorMatrix::unspecified) own.matrix = fallback.matrix;
    if (own.range == ColorRange::unspecified) own.range = fallback.range;
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // The YUVJ formats imply full range by their very name, but this counts only when neither the
    // frame nor the fallback states a range.
    if (own.range == ColorRange::unspecified &&
        (format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P))
        own.range = ColorRange::full;
    state->colors = own;
    state->pixel = av_pix_fmt_desc_get(format);
    return DecodedFrame(std::move(state));
}

const AVFrame* FrameAccess::frame(const DecodedFrame& decoded) {
    return decoded.state_ ? decoded.state_->frame : nullptr;
}

}  // namespace media

int DecodedFrame::width() const { return state_ ? state_->frame->width : 0; }
int DecodedFrame::height() const { return state_ ? state_->frame->height : 0; }
MediaTime DecodedFrame::time() const { return state_ ? state_->time : MediaTime::invalid(); }
MediaTime DecodedFrame::duration() const { return state_ ? state_->duration : MediaTime::invalid(); }
bool DecodedFrame::isKeyFrame() const { return state_ && state_->frame->key_frame; }
ColorTags DecodedFrame::colors() const { return state_ ? state_->colors : ColorTags{}; }
int DecodedFrame::bitDepth() const { return state_ && state_->pixel ? state_->pixel->comp[0].depth : 0; }
int DecodedFrame::chromaShiftX() const { return state_ && state_->pixel ? state_->pixel->log2_chroma_w : 0; }
int DecodedFrame::chromaShiftY() const { return state_ && state_->pixel ? state_->pixel->log2_chroma_h : 0; }
// Three components are required so that grey pictures, with or without alpha, do not count as YUV.
bool DecodedFrame::isYUV() const {
    return state_ && state_->pixel && !(state_->pixel->flags & AV_PIX_FMT_FLAG_RGB) && state_->pixel->nb_components >= 3;
}
std::string DecodedFrame::pixelFormatName() const {
    return state_ && state_->pixel ? state_->pixel->name : std::string();
}

int DecodedFrame::planeCount() const {
    if (!state_) return 0;
    return av_pix_fmt_count_planes(static_cast<AVPixelFormat>(state_->frame->format));
}

// The returned pointer refers to the frame's own buffer, so it is valid only while some
// DecodedFrame still shares this state. An index out of range gives an empty plane.
FramePlane DecodedFrame::plane(int index) const {
    if (!state_ || index < 0 || index >= planeCount()) return {};
    const AVFrame* f = state_->frame;
    const AVPixFmtDescriptor* d = state_->pixel;
    // Only planes 1 and 2 of a non-RGB format are subsampled; a fourth plane holds alpha at full
    // size. Rounding up keeps the last odd column or row: a width of 1919 with a shift of 1 gives
    // 960 samples.
    const bool chroma = index > 0 && index < 3 && d && !(d->flags & AV_PIX_FMT_FLAG_RGB);
    const int w = chroma ? AV_CEIL_RSHIFT(f->width, d->log2_chroma_w) : f->width;
    const int h = chroma ? AV_CEIL_RSHIFT(f->height, d->log2_chroma_h) : f->height;
    return {f->data[index], f->linesize[index], w, h};
}

DecodedFrame DecodedFrame::fromPlanes(FramePixelFormat format, int width, int height, const Source* planes,
                                      const ColorTags& colors, MediaTime time) {
    AVPixelFormat pf = AV_PIX_FMT_NONE;
    switch (format) {
        case FramePixelFormat::yuv420p: pf = AV_PIX_FMT_YUV420P; break;
        case FramePixelFormat::yuv422p: pf = AV_PIX_FMT_YUV422P; break;
        case FramePixelFormat::yuv444p: pf = AV_PIX_FMT_YUV444P; break;
        case FramePixelFormat::yuv420p10: pf = AV_PIX_FMT_YUV420P10LE; break;
        case FramePixelFormat::yuv422p10: pf = AV_PIX_FMT_YUV422P10LE; break;
        case FramePixelFormat::yuv444p10: pf = AV_PIX_FMT_YUV444P10LE; break;
        case FramePixelFormat::nv12: pf = AV_PIX_FMT_NV12; break;
        case FramePixelFormat::p010: pf = AV_PIX_FMT_P010LE; break;
    }
    // The size is checked before the allocation, so an oversized request never reaches FFmpeg.
    if (width <= 0 || height <= 0 || !media::pictureWithinLimits(width, height))
        throw std::invalid_argument("frame size out of range");
    AVFrame* frame = av_frame_alloc();
    if (!frame) throw std::bad_alloc();
    frame->format = pf;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 64) < 0) {
        av_frame_free(&frame);
        throw std::bad_alloc();
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(pf);
    const int count = av_pix_fmt_count_planes(pf);
    for (int i = 0; i < count; ++i) {
        const int rows = i == 0 ? height : AV_CEIL_RSHIFT(height, d->log2_chroma_h);
        // This is the payload of one row in bytes, with sample size and interleaving counted: at
        // width 1920 the CbCr plane takes 1920 bytes in NV12 and 3840 in P010.
        const int bytes = av_image_get_linesize(pf, width, i);
        const int stride = planes[i].bytesPerRow > 0 ? planes[i].bytesPerRow : bytes;
        // Rows are copied one at a time because the source stride and FFmpeg's aligned linesize
        // can differ.
        for (int y = 0; y < rows; ++y)
            std::memcpy(frame->data[i] + static_cast<std::ptrdiff_t>(y) * frame->linesize[i],
                        static_cast<const std::uint8_t*>(planes[i].data) + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(bytes));
    }
    frame->key_frame = 1;
    // The value becomes the pts and the timescale becomes a 1/scale time base, so mediaTime
    // rebuilds the same time exactly: 1001 at 30000 stays 1001/30000. A non-numeric time becomes
    // 0.
    frame->pts = frame->best_effort_timestamp = time.isNumeric() ? time.value() : 0;
    const int scale = time.isNumeric() ? time.timescale() : 1;
    // The new frame carries no colour tags of its own, so the given colours pass through as the
    // fallback. The state holds its own reference, which lets the local frame be freed right
    // after.
    DecodedFrame out = media::FrameAccess::make(frame, AVRational{1, scale}, colors, MediaTime::invalid());
    av_frame_free(&frame);
    return out;
}

}  // namespace kelmo
