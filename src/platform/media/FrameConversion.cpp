#include "platform/media/FrameConversion.h"

#include "platform/core/LargeBlocks.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/media/ColorMath.h"
#include "platform/media/FrameAccess.h"
#include "platform/media/MediaCounts.h"
#include "platform/media/PixelKernel.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kelmo {

using namespace media;

void conversionSize(int width, int height, const ConversionOptions& options, int& outWidth, int& outHeight) {
    if (options.width > 0 && options.height > 0) {
        outWidth = options.width;
        outHeight = options.height;
        return;
    }
    double scale = 1.0;
    if (options.maxWidth > 0 && width > options.maxWidth) scale = std::min(scale, double(options.maxWidth) / width);
    if (options.maxHeight > 0 && height > options.maxHeight) scale = std::min(scale, double(options.maxHeight) / height);
    outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));
    if (options.maxWidth > 0) outWidth = std::min(outWidth, std::max(options.maxWidth, 1));
    if (options.maxHeight > 0) outHeight = std::min(outHeight, std::max(options.maxHeight, 1));
}

namespace {

// One component of the source: where its samples lie and how they are coded.
struct Channel {
    int plane = 0;
    int offset = 0;
    int step = 1;
    int shift = 0;
    bool wide = false;  // 16-bit little-endian words
    int shiftX = 0;     // log2 subsampling
    int shiftY = 0;
};

// Formats read directly: little-endian integer samples of up to 16 bits, Y′CbCr
// (with or without alpha), grey or RGB, planar, semi-planar or packed.
bool readsDirectly(const AVPixFmtDescriptor* d) {
    if (!d) return false;
    if (d->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                    AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BAYER))
        return false;
    if (d->nb_components != 1 && d->nb_components != 3 && d->nb_components != 4) return false;
    for (int i = 0; i < d->nb_components; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        if (c.depth > 16 || c.depth + c.shift > 16 || c.depth != d->comp[0].depth) return false;
        const int bytes = c.depth + c.shift > 8 ? 2 : 1;
        if (c.step < bytes || c.step % bytes != 0) return false;
    }
    return true;
}

Channel channel(const AVPixFmtDescriptor* d, int index) {
    const AVComponentDescriptor& c = d->comp[index];
    Channel ch;
    ch.plane = c.plane;
    ch.offset = c.offset;
    ch.step = c.step;
    ch.shift = c.shift;
    ch.wide = c.depth + c.shift > 8;
    const bool chroma = (index == 1 || index == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
    ch.shiftX = chroma ? d->log2_chroma_w : 0;
    ch.shiftY = chroma ? d->log2_chroma_h : 0;
    return ch;
}

template <bool Wide>
void unpackSamples(const std::uint8_t* row, const Channel& ch, int count, float* out) {
    const std::uint8_t* p = row + ch.offset;
    if constexpr (Wide) {
        if (ch.step == 2 && ch.shift == 0) {
            const auto* w = reinterpret_cast<const std::uint16_t*>(p);
            for (int i = 0; i < count; ++i) out[i] = static_cast<float>(w[i]);
            return;
        }
        for (int i = 0; i < count; ++i) {
            std::uint16_t v;
            std::memcpy(&v, p + static_cast<std::ptrdiff_t>(i) * ch.step, 2);
            out[i] = static_cast<float>(v >> ch.shift);
        }
    } else {
        if (ch.step == 1 && ch.shift == 0) {
            for (int i = 0; i < count; ++i) out[i] = static_cast<float>(p[i]);
            return;
        }
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<float>(p[static_cast<std::ptrdiff_t>(i) * ch.step] >> ch.shift);
    }
}

void unpack(const AVFrame* f, const Channel& ch, int row, int count, float* out) {
    const std::uint8_t* base = f->data[ch.plane] + static_cast<std::ptrdiff_t>(row) * f->linesize[ch.plane];
    if (ch.wide) unpackSamples<true>(base, ch, count, out);
    else unpackSamples<false>(base, ch, count, out);
}

// Where each output column finds its chroma: two neighbouring samples and a weight.
struct Upsampling {
    bool leftSited2x = false;  // the common case, done without tables
    std::vector<int> first, second;
    std::vector<float> weight;
};

Upsampling horizontalUpsampling(int width, int chromaWidth, int shiftX, bool centred) {
    Upsampling up;
    if (shiftX == 1 && !centred) {
        up.leftSited2x = true;
        return up;
    }
    up.first.resize(width);
    up.second.resize(width);
    up.weight.resize(width);
    const double scale = 1.0 / (1 << shiftX);
    for (int x = 0; x < width; ++x) {
        const double pos = centred ? (x + 0.5) * scale - 0.5 : x * scale;
        const int i0 = static_cast<int>(std::floor(pos));
        const double frac = pos - i0;
        up.first[x] = std::clamp(i0, 0, chromaWidth - 1);
        up.second[x] = std::clamp(i0 + 1, 0, chromaWidth - 1);
        up.weight[x] = static_cast<float>(frac);
    }
    return up;
}

void upsampleRow(const Upsampling& up, const float* in, int chromaWidth, int width, float* out) {
    if (up.leftSited2x) {
        const int pairs = width / 2;
        for (int k = 0; k < pairs; ++k) {
            const float c0 = in[k];
            const float c1 = in[std::min(k + 1, chromaWidth - 1)];
            out[2 * k] = c0;
            out[2 * k + 1] = 0.5f * (c0 + c1);
        }
        if (width & 1) out[width - 1] = in[std::min(pairs, chromaWidth - 1)];
        return;
    }
    for (int x = 0; x < width; ++x) {
        const float c0 = in[up.first[x]], c1 = in[up.second[x]];
        out[x] = c0 + up.weight[x] * (c1 - c0);
    }
}

struct Plan {
    const AVFrame* frame = nullptr;
    const AVPixFmtDescriptor* pixel = nullptr;
    int width = 0, height = 0;
    Channel channels[4];
    bool gray = false, alpha = false;
    bool verticalTopSited = false;
    Upsampling up;
    int chromaWidth = 0, chromaHeight = 0;
    PixelKernel kernel{};
    bool streaming = false;
    // Three planes of whole 8- or 16-bit samples, chroma left-sited at half or full
    // width: the common decoder output, converted by the fused row kernel.
    bool planar = false;
};

bool planarLayout(const Plan& plan, bool centred) {
    const AVPixFmtDescriptor* d = plan.pixel;
    if (plan.gray || plan.alpha || d->nb_components != 3) return false;
    for (int i = 0; i < 3; ++i) {
        const Channel& ch = plan.channels[i];
        if (ch.offset != 0 || ch.shift != 0 || ch.step != (ch.wide ? 2 : 1) || ch.wide != plan.channels[0].wide)
            return false;
        for (int j = 0; j < i; ++j)
            if (plan.channels[j].plane == ch.plane) return false;
    }
    const Channel& chroma = plan.channels[1];
    if (chroma.shiftX > 1 || chroma.shiftY > 1) return false;
    return chroma.shiftX == 0 || !centred;
}

void buildKernel(Plan& plan, const ColorTags& tags, bool codeValues) {
    const AVPixFmtDescriptor* d = plan.pixel;
    const int depth = d->comp[0].depth;
    const double maxCode = std::ldexp(1.0, depth) - 1.0;
    const double unit = std::ldexp(1.0, depth - 8);
    PixelKernel& k = plan.kernel;
    const bool rgbFormat = (d->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const bool limited = tags.range == ColorRange::limited && !rgbFormat;
    double m[9] = {0};
    double off[3] = {0, 0, 0};
    if (rgbFormat || tags.matrix == ColorMatrix::rgb) {
        // a, b, c are R, G, B for RGB formats, G, B, R for Y′CbCr planes holding RGB.
        const double s = limited ? 1.0 / (219.0 * unit) : 1.0 / maxCode;
        const double o = limited ? 16.0 * unit : 0.0;
        off[0] = off[1] = off[2] = o;
        if (rgbFormat) {
            m[0] = m[4] = m[8] = s;
        } else {
            m[2] = s;  // R from c
            m[3] = s;  // G from a
            m[7] = s;  // B from b
        }
    } else {
        const double ys = limited ? 1.0 / (219.0 * unit) : 1.0 / maxCode;
        const double cs = limited ? 1.0 / (224.0 * unit) : 1.0 / maxCode;
        off[0] = limited ? 16.0 * unit : 0.0;
        off[1] = off[2] = std::ldexp(1.0, depth - 1);
        if (tags.matrix == ColorMatrix::ycgco) {
            m[0] = ys, m[1] = -cs, m[2] = cs;
            m[3] = ys, m[4] = cs, m[5] = 0;
            m[6] = ys, m[7] = -cs, m[8] = -cs;
        } else {
            const auto [kr, kb] = ColorMath::lumaCoefficients(tags.matrix);
            const double kg = 1.0 - kr - kb;
            m[0] = ys, m[1] = 0, m[2] = 2.0 * (1.0 - kr) * cs;
            m[3] = ys, m[4] = -2.0 * kb * (1.0 - kb) / kg * cs, m[5] = -2.0 * kr * (1.0 - kr) / kg * cs;
            m[6] = ys, m[7] = 2.0 * (1.0 - kb) * cs, m[8] = 0;
        }
        if (plan.gray) m[1] = m[2] = m[4] = m[5] = m[7] = m[8] = 0;
    }
    for (int i = 0; i < 9; ++i) k.matrix[i] = static_cast<float>(m[i]);
    for (int i = 0; i < 3; ++i) k.offset[i] = static_cast<float>(off[i]);
    k.transfer = &TransferTable::forTransfer(tags.transfer);
    if (k.transfer->isIdentity() || codeValues) k.transfer = nullptr;
    k.convertPrimaries = !ColorMath::isSRGBPrimaries(tags.primaries) && !codeValues;
    const ColorMatrix3 p = ColorMath::toLinearSRGB(tags.primaries);
    for (int i = 0; i < 9; ++i) k.primaries[i] = p[i];
    k.alphaScale = static_cast<float>(1.0 / maxCode);
}

struct Scratch {
    std::vector<float> a, b, c, alpha, row0, row1;
    void reserve(std::size_t width) {
        for (auto* v : {&a, &b, &c, &alpha, &row0, &row1})
            if (v->size() < width) v->resize(width);
    }
};

// One chroma row for luma row y: vertically interpolated at chroma resolution,
// then upsampled to full width.
void chromaRow(const Plan& plan, const Channel& ch, int y, Scratch& s, float* out) {
    const int cw = plan.chromaWidth;
    float* rowOut = ch.shiftX ? s.row0.data() : out;
    if (ch.shiftY == 0) {
        unpack(plan.frame, ch, y, cw, rowOut);
    } else {
        const double scale = 1.0 / (1 << ch.shiftY);
        const double pos = plan.verticalTopSited ? y * scale : (y + 0.5) * scale - 0.5;
        const int j0 = static_cast<int>(std::floor(pos));
        const float frac = static_cast<float>(pos - j0);
        const int r0 = std::clamp(j0, 0, plan.chromaHeight - 1);
        const int r1 = std::clamp(j0 + 1, 0, plan.chromaHeight - 1);
        unpack(plan.frame, ch, r0, cw, rowOut);
        if (frac != 0.0f && r1 != r0) {
            unpack(plan.frame, ch, r1, cw, s.row1.data());
            const float* other = s.row1.data();
            for (int i = 0; i < cw; ++i) rowOut[i] += frac * (other[i] - rowOut[i]);
        }
    }
    if (ch.shiftX) upsampleRow(plan.up, rowOut, cw, plan.width, out);
}

// The chroma of plane `ch` for luma row y at chroma resolution, interpolated
// between the two nearest chroma rows.
void blendedChroma(const Plan& plan, const Channel& ch, int y, float* out) {
    const AVFrame* f = plan.frame;
    auto rowAt = [&](int r) {
        return f->data[ch.plane] + static_cast<std::ptrdiff_t>(r) * f->linesize[ch.plane];
    };
    if (ch.shiftY == 0) {
        blendRows(rowAt(y), nullptr, ch.wide, 0.0f, plan.chromaWidth, out);
        return;
    }
    const double pos = plan.verticalTopSited ? y * 0.5 : (y + 0.5) * 0.5 - 0.5;
    const int j0 = static_cast<int>(std::floor(pos));
    const float frac = static_cast<float>(pos - j0);
    const int r0 = std::clamp(j0, 0, plan.chromaHeight - 1), r1 = std::clamp(j0 + 1, 0, plan.chromaHeight - 1);
    blendRows(rowAt(r0), rowAt(r1), ch.wide, r0 == r1 ? 0.0f : frac, plan.chromaWidth, out);
}

// Rows firstRow to endRow of the picture into `out`, row y at out.row(y − outFirstRow).
void convertRows(const Plan& plan, int firstRow, int endRow, FloatRGBABuffer& out, int outFirstRow = 0) {
    thread_local Scratch scratch;
    scratch.reserve(static_cast<std::size_t>(std::max(plan.width, plan.chromaWidth)) + 16);
    if (plan.planar) {
        const AVFrame* f = plan.frame;
        const Channel& luma = plan.channels[0];
        bool done = true;
        for (int y = firstRow; y < endRow && done; ++y) {
            blendedChroma(plan, plan.channels[1], y, scratch.b.data());
            blendedChroma(plan, plan.channels[2], y, scratch.c.data());
            done = convertPlanarRow(plan.kernel, f->data[luma.plane] + static_cast<std::ptrdiff_t>(y) * f->linesize[luma.plane],
                                    luma.wide, scratch.b.data(), scratch.c.data(), plan.chromaWidth,
                                    plan.channels[1].shiftX == 1, plan.width, out.row(y - outFirstRow), plan.streaming);
            if (!done) firstRow = y;  // no vector unit: the general path below
        }
        if (done) {
            if (plan.streaming) finishStreaming();
            return;
        }
    }
    const float mid = plan.kernel.offset[1];
    for (int y = firstRow; y < endRow; ++y) {
        unpack(plan.frame, plan.channels[0], y, plan.width, scratch.a.data());
        if (plan.gray) {
            std::fill_n(scratch.b.data(), plan.width, mid);
            std::fill_n(scratch.c.data(), plan.width, mid);
        } else {
            chromaRow(plan, plan.channels[1], y, scratch, scratch.b.data());
            chromaRow(plan, plan.channels[2], y, scratch, scratch.c.data());
        }
        const float* alpha = nullptr;
        if (plan.alpha) {
            unpack(plan.frame, plan.channels[3], y, plan.width, scratch.alpha.data());
            alpha = scratch.alpha.data();
        }
        convertPixels(plan.kernel, scratch.a.data(), scratch.b.data(), scratch.c.data(), alpha, plan.width,
                      out.row(y - outFirstRow), plan.streaming);
    }
    if (plan.streaming) finishStreaming();
}

// Where a quarter turn or mirror puts each source pixel: (x, y) goes to
// (a·x + c·y + x0, b·x + d·y + y0) of a picture width × height. Only for transforms
// that move whole pixels onto whole pixels, the same ones orientPicture would.
struct PixelTurn {
    int a = 1, b = 0, c = 0, d = 1, x0 = 0, y0 = 0;
    int width = 0, height = 0;
};

std::optional<PixelTurn> pixelTurn(const TrackTransform& t, int width, int height) {
    if (!t.isAxisAligned()) return std::nullopt;
    const MediaRect bounds = t.apply(MediaRect{0, 0, double(width), double(height)});
    PixelTurn turn{int(t.a), int(t.b), int(t.c), int(t.d), 0, 0, int(std::lround(bounds.width)),
                   int(std::lround(bounds.height))};
    // The centre of source pixel (0, 0) lands on the centre of output pixel (x0, y0).
    double cx, cy;
    t.apply(0.5, 0.5, cx, cy);
    cx -= bounds.x + 0.5;
    cy -= bounds.y + 0.5;
    turn.x0 = int(std::lround(cx));
    turn.y0 = int(std::lround(cy));
    if (std::abs(cx - turn.x0) > 1e-6 || std::abs(cy - turn.y0) > 1e-6) return std::nullopt;
    return turn;
}

// Copies rows first to first + rows.height() of the picture, held in `rows`, to where
// the turn puts them in `out`. A quarter turn makes each source column an output row,
// so then the source is walked column by column and every output row is written in
// one run.
void placeTurnedRows(const FloatRGBABuffer& rows, int first, const PixelTurn& turn, FloatRGBABuffer& out) {
    const int width = rows.width(), count = rows.height();
    if (turn.a == 0) {
        for (int x = 0; x < width; ++x) {
            float* to = out.row(turn.b * x + turn.y0);
            for (int y = first; y < first + count; ++y)
                std::memcpy(to + 4 * std::ptrdiff_t(turn.c * y + turn.x0), rows.pixel(x, y - first), 16);
        }
        return;
    }
    for (int y = first; y < first + count; ++y) {
        float* to = out.row(turn.d * y + turn.y0);
        const float* from = rows.row(y - first);
        if (turn.a == 1) {
            std::memcpy(to + 4 * std::ptrdiff_t(turn.x0), from, std::size_t(width) * 16);
        } else {
            for (int x = 0; x < width; ++x) std::memcpy(to + 4 * std::ptrdiff_t(turn.x0 - x), from + 4 * std::ptrdiff_t(x), 16);
        }
    }
}

// Rescaling, and formats not read directly, go through swscale into 16-bit 4:4:4
// of the same family (Y′CbCr stays Y′CbCr with its range, so the matrix and the
// curve are still ours).
struct ScaledFrame {
    AVFrame* frame = nullptr;
    ~ScaledFrame() { av_frame_free(&frame); }
};

// Scalers kept for the next picture of the same sizes and formats: playback and
// export convert frame after frame alike. Each one runs its slices on threads of its
// own and holds their buffers, so the cache keeps at most kKeptScalers idle ones (the
// least recently used goes first); a scaler in use belongs to its conversion alone.
using ScalerKey = std::array<int, 8>;

class ScalerCache {
public:
    SwsContext* take(const ScalerKey& key) {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (it->first != key) continue;
            SwsContext* context = it->second;
            idle_.erase(std::next(it).base());
            return context;
        }
        return nullptr;
    }
    // A scaler made for a conversion, and one freed.
    static void made() { live().fetch_add(1, std::memory_order_relaxed); }
    static void free(SwsContext* context) {
        if (!context) return;
        sws_freeContext(context);
        live().fetch_sub(1, std::memory_order_relaxed);
    }
    static std::atomic<int>& live() {
        static std::atomic<int> count{0};
        return count;
    }

    void give(const ScalerKey& key, SwsContext* context) {
        SwsContext* dropped = nullptr;
        {
            std::lock_guard lock(mutex_);
            idle_.emplace_back(key, context);
            if (idle_.size() > kKeptScalers) {
                dropped = idle_.front().second;
                idle_.erase(idle_.begin());
            }
        }
        free(dropped);  // joins its threads: outside the lock
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return idle_.size();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<ScalerKey, SwsContext*>> idle_;  // most recently used last
};

ScalerCache& scalers() {
    static ScalerCache* cache = new ScalerCache;  // used by pool threads until the process ends
    return *cache;
}

// A scaler taken from the cache for one conversion (none when there is no idle one
// for the key: the conversion makes it), given back afterwards.
struct ScalerLease {
    ScalerKey key;
    SwsContext* context;
    explicit ScalerLease(const ScalerKey& k) : key(k), context(scalers().take(k)) {}
    ~ScalerLease() {
        if (context) scalers().give(key, context);
    }
    ScalerLease(const ScalerLease&) = delete;
    ScalerLease& operator=(const ScalerLease&) = delete;
};

// The scaled planes of one frame. Large ones come in one block that the next frame of
// its size takes again (a 1,600-pixel frame's are some 9 MB, made and freed for every
// frame played).
void giveScaledPlanes(AVFrame& frame) {
    const auto format = static_cast<AVPixelFormat>(frame.format);
    constexpr int kAlign = 64;
    const int size = av_image_get_buffer_size(format, frame.width, frame.height, kAlign);
    if (size < 0) throw std::bad_alloc();
    // Room past the last row for the scaler's vector stores.
    const std::size_t bytes = std::size_t(size) + 4 * kAlign;
    if (bytes < kKeptBlockMinimum) {
        if (av_frame_get_buffer(&frame, kAlign) < 0) throw std::bad_alloc();
        return;
    }
    auto* block = static_cast<std::uint8_t*>(allocateLargeBlock(bytes));
    frame.buf[0] = av_buffer_create(
        block, size, [](void* opaque, std::uint8_t* data) { freeLargeBlock(data, reinterpret_cast<std::size_t>(opaque)); },
        reinterpret_cast<void*>(bytes), 0);
    if (!frame.buf[0]) {
        freeLargeBlock(block, bytes);
        throw std::bad_alloc();
    }
    if (av_image_fill_arrays(frame.data, frame.linesize, block, format, frame.width, frame.height, kAlign) < 0)
        throw std::bad_alloc();
}

void rescale(const AVFrame* source, const AVPixFmtDescriptor* d, const ColorTags& tags, int width, int height,
             ScaledFrame& into) {
    const bool rgb = (d->flags & AV_PIX_FMT_FLAG_RGB) || (d->flags & AV_PIX_FMT_FLAG_PAL) || d->nb_components < 3;
    const bool alpha = (d->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    const bool gray = d->nb_components < 3 && !(d->flags & AV_PIX_FMT_FLAG_PAL);
    const AVPixelFormat target = gray ? AV_PIX_FMT_GRAY16LE
                                 : rgb ? AV_PIX_FMT_RGBA64LE
                                       : (alpha ? AV_PIX_FMT_YUVA444P16LE : AV_PIX_FMT_YUV444P16LE);
    into.frame = av_frame_alloc();
    if (!into.frame) throw std::bad_alloc();
    into.frame->format = target;
    into.frame->width = width;
    into.frame->height = height;
    giveScaledPlanes(*into.frame);

    const bool down = width < source->width || height < source->height;
    const int flags = (down ? SWS_AREA : SWS_BICUBIC) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    const int range = tags.range == ColorRange::full ? 1 : 0;
    const ScalerKey key = {source->width, source->height, source->format, width, height, target, flags, range};
    ScalerLease scaler(key);
    if (!scaler.context) {
        SwsContext* c = sws_alloc_context();
        const bool made =
            c && av_opt_set_int(c, "srcw", source->width, 0) >= 0 && av_opt_set_int(c, "srch", source->height, 0) >= 0 &&
            av_opt_set_int(c, "src_format", source->format, 0) >= 0 && av_opt_set_int(c, "dstw", width, 0) >= 0 &&
            av_opt_set_int(c, "dsth", height, 0) >= 0 && av_opt_set_int(c, "dst_format", target, 0) >= 0 &&
            av_opt_set_int(c, "sws_flags", flags, 0) >= 0 &&
            av_opt_set_int(c, "threads", static_cast<int>(ThreadPool::shared().size()), 0) >= 0 &&
            sws_init_context(c, nullptr, nullptr) >= 0;
        if (!made) {
            sws_freeContext(c);
            throw std::runtime_error("no scaler for this picture");
        }
        ScalerCache::made();
        // Same range in and out: Y′CbCr stays as coded, only resampled.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(c, coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);
        scaler.context = c;
    }
    if (sws_scale_frame(scaler.context, into.frame, source) < 0) throw std::runtime_error("scaling failed");
    into.frame->color_range = source->color_range;
}

// How the rows of `frame` convert, its chroma sited at `location`.
Plan planFor(const AVFrame* frame, AVChromaLocation location, const ColorTags& tags, bool codeValues) {
    const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    Plan plan;
    plan.frame = frame;
    plan.pixel = pixel;
    plan.width = frame->width;
    plan.height = frame->height;
    plan.gray = pixel->nb_components == 1;
    plan.alpha = pixel->nb_components == 4;
    for (int i = 0; i < pixel->nb_components; ++i) plan.channels[i] = channel(pixel, i);
    const bool centred = location == AVCHROMA_LOC_CENTER || location == AVCHROMA_LOC_TOP;
    plan.verticalTopSited = location == AVCHROMA_LOC_TOPLEFT || location == AVCHROMA_LOC_TOP;
    if (!plan.gray) {
        const Channel& chroma = plan.channels[1];
        plan.chromaWidth = AV_CEIL_RSHIFT(plan.width, chroma.shiftX);
        plan.chromaHeight = AV_CEIL_RSHIFT(plan.height, chroma.shiftY);
        if (chroma.shiftX) plan.up = horizontalUpsampling(plan.width, plan.chromaWidth, chroma.shiftX, centred);
    } else {
        plan.chromaWidth = plan.width;
    }
    buildKernel(plan, tags, codeValues);
    plan.planar = planarLayout(plan, centred);
    return plan;
}

}  // namespace

std::size_t keptScalers() { return scalers().size(); }
int liveScalers() { return ScalerCache::live().load(std::memory_order_relaxed); }

void convertFrame(const DecodedFrame& decoded, FloatRGBABuffer& into, const ConversionOptions& options) {
    const AVFrame* source = FrameAccess::frame(decoded);
    if (!source) throw std::invalid_argument("no frame to convert");
    int width, height;
    conversionSize(source->width, source->height, options, width, height);
    const ColorTags tags = decoded.colors().resolved(source->width, source->height);

    const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    if (!pixel) throw std::invalid_argument("frame without a pixel format");
    ScaledFrame scaled;
    const AVFrame* frame = source;
    if (width != source->width || height != source->height || !readsDirectly(pixel)) {
        rescale(source, pixel, tags, width, height, scaled);
        frame = scaled.frame;
        pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    }

    Plan plan = planFor(frame, source->chroma_location, tags, options.codeValues);

    const bool orient = options.orientation && !options.orientation->isIdentity();
    const int rowsPerBand = std::max(1, 32768 / std::max(plan.width, 1));
    const int bands = (plan.height + rowsPerBand - 1) / rowsPerBand;
    // A quarter turn or mirror: each band of rows is converted into a small buffer of
    // its thread and copied straight to its place in the turned picture, so the
    // picture is written once, into the caller's storage.
    const std::optional<PixelTurn> turn =
        orient ? pixelTurn(*options.orientation, plan.width, plan.height) : std::nullopt;
    if (turn) {
        into.resize(turn->width, turn->height);
        ThreadPool::shared().parallelFor(static_cast<std::size_t>(bands), [&](std::size_t band) {
            const int first = static_cast<int>(band) * rowsPerBand;
            const int end = std::min(plan.height, first + rowsPerBand);
            thread_local FloatRGBABuffer rows;
            rows.resize(plan.width, end - first);
            convertRows(plan, first, end, rows, first);
            placeTurnedRows(rows, first, *turn, into);
        });
        into.sourceColors = tags;
        into.time = decoded.time();
        return;
    }

    FloatRGBABuffer upright;
    FloatRGBABuffer& target = orient ? upright : into;
    target.resize(plan.width, plan.height);
    // Large pictures are written past the cache: they are not read again soon.
    plan.streaming = static_cast<std::size_t>(plan.width) * plan.height * 16 > (16u << 20);
    ThreadPool::shared().parallelFor(static_cast<std::size_t>(bands), [&](std::size_t band) {
        const int first = static_cast<int>(band) * rowsPerBand;
        convertRows(plan, first, std::min(plan.height, first + rowsPerBand), target);
    });
    target.sourceColors = tags;
    target.time = decoded.time();
    if (orient) {
        into = orientPicture(upright, *options.orientation);
    }
}

struct FrameRows::State {
    DecodedFrame frame;  // keeps the samples
    ColorTags tags;
    Plan plan;
};

FrameRows::FrameRows(std::unique_ptr<State> state) : state_(std::move(state)) {}
FrameRows::~FrameRows() = default;
int FrameRows::width() const { return state_->plan.width; }
int FrameRows::height() const { return state_->plan.height; }
const ColorTags& FrameRows::colors() const { return state_->tags; }

std::shared_ptr<const FrameRows> FrameRows::make(const DecodedFrame& decoded, const ConversionOptions& options) {
    const AVFrame* source = FrameAccess::frame(decoded);
    if (!source) return nullptr;
    int width, height;
    conversionSize(source->width, source->height, options, width, height);
    const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
    if (width != source->width || height != source->height || !readsDirectly(pixel) ||
        (options.orientation && !options.orientation->isIdentity()))
        return nullptr;
    auto state = std::make_unique<State>();
    state->frame = decoded;
    state->tags = decoded.colors().resolved(source->width, source->height);
    state->plan = planFor(FrameAccess::frame(state->frame), source->chroma_location, state->tags, options.codeValues);
    // The planar kernel, tried on one pixel: without its vector unit there is no fast path.
    const Plan& plan = state->plan;
    float probe[4], chroma[2] = {0, 0};
    const std::uint16_t sample = 0;
    if (!plan.planar || !convertPlanarRow(plan.kernel, &sample, false, chroma, chroma, 1, false, 1, probe, false))
        return nullptr;
    return std::make_shared<const FrameRows>(std::move(state));
}

void FrameRows::convert(int x, int y, int n, float* r, float* g, float* b) const {
    const Plan& plan = state_->plan;
    const AVFrame* f = plan.frame;
    const Channel& luma = plan.channels[0];
    const bool half = plan.channels[1].shiftX == 1;
    const int sampleBytes = luma.wide ? 2 : 1;
    constexpr int kRun = 512;
    for (int start = x; start < x + n; start += kRun) {
        const int stop = std::min(x + n, start + kRun);
        // The run is widened to start on a multiple of 16 pixels and end on one of 8
        // (or at the row's end), so the vector kernels group its pixels, and their
        // chroma, as they do over a whole row: every value is the one convertFrame gives.
        const int first = start & ~15;
        const int end = std::min(plan.width, (stop + 7) & ~7);
        const int count = end - first;
        const int chromaFirst = half ? first / 2 : first;
        const int chromaCount =
            half ? std::min(plan.chromaWidth - chromaFirst, ((count / 2 + 1) + 7) & ~7) : count;
        alignas(32) float cb[kRun + 32], cr[kRun + 32], rgba[4 * (kRun + 32)];
        for (int c = 1; c <= 2; ++c) {
            const Channel& ch = plan.channels[c];
            const auto rowAt = [&](int row) {
                return f->data[ch.plane] + static_cast<std::ptrdiff_t>(row) * f->linesize[ch.plane] +
                       static_cast<std::ptrdiff_t>(chromaFirst) * sampleBytes;
            };
            float* into = c == 1 ? cb : cr;
            if (ch.shiftY == 0) {
                blendRows(rowAt(y), nullptr, ch.wide, 0.0f, chromaCount, into);
                continue;
            }
            const double pos = plan.verticalTopSited ? y * 0.5 : (y + 0.5) * 0.5 - 0.5;
            const int j0 = static_cast<int>(std::floor(pos));
            const float frac = static_cast<float>(pos - j0);
            const int r0 = std::clamp(j0, 0, plan.chromaHeight - 1), r1 = std::clamp(j0 + 1, 0, plan.chromaHeight - 1);
            blendRows(rowAt(r0), rowAt(r1), ch.wide, r0 == r1 ? 0.0f : frac, chromaCount, into);
        }
        const std::uint8_t* lumaRow = f->data[luma.plane] + static_cast<std::ptrdiff_t>(y) * f->linesize[luma.plane] +
                                      static_cast<std::ptrdiff_t>(first) * sampleBytes;
        convertPlanarRow(plan.kernel, lumaRow, luma.wide, cb, cr, plan.chromaWidth - chromaFirst, half, count, rgba,
                         false);
        for (int i = start; i < stop; ++i) {
            const float* p = rgba + 4 * (i - first);
            r[i - x] = p[0];
            g[i - x] = p[1];
            b[i - x] = p[2];
        }
    }
}

FloatRGBABuffer convertFrame(const DecodedFrame& frame, const ConversionOptions& options) {
    FloatRGBABuffer out;
    convertFrame(frame, out, options);
    return out;
}

FloatRGBABuffer orientPicture(const FloatRGBABuffer& picture, const TrackTransform& transform) {
    const int w = picture.width(), h = picture.height();
    const MediaRect bounds = transform.apply(MediaRect{0, 0, double(w), double(h)});
    const auto inverse = transform.inverted();
    if (!inverse || w == 0 || h == 0) return picture.empty() ? FloatRGBABuffer() : orientPicture(picture, {});
    const int outW = std::max(1, static_cast<int>(std::lround(bounds.width)));
    const int outH = std::max(1, static_cast<int>(std::lround(bounds.height)));
    FloatRGBABuffer out(outW, outH);
    out.sourceColors = picture.sourceColors;
    out.time = picture.time;

    // Source position of an output pixel centre, walked by constant steps.
    auto source = [&](double X, double Y, double& x, double& y) {
        inverse->apply(X + bounds.x, Y + bounds.y, x, y);
    };
    double x0, y0, x1, y1, x2, y2;
    source(0.5, 0.5, x0, y0);
    source(1.5, 0.5, x1, y1);
    source(0.5, 1.5, x2, y2);
    const double dxX = x1 - x0, dyX = y1 - y0, dxY = x2 - x0, dyY = y2 - y0;

    constexpr int tile = 64;
    const int tilesX = (outW + tile - 1) / tile, tilesY = (outH + tile - 1) / tile;
    ThreadPool::shared().parallelFor(static_cast<std::size_t>(tilesX) * tilesY, [&](std::size_t t) {
        const int tx = static_cast<int>(t % tilesX) * tile, ty = static_cast<int>(t / tilesX) * tile;
        for (int Y = ty; Y < std::min(outH, ty + tile); ++Y) {
            float* row = out.row(Y);
            for (int X = tx; X < std::min(outW, tx + tile); ++X) {
                const double sx = x0 + X * dxX + Y * dxY, sy = y0 + X * dyX + Y * dyY;
                const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
                float* o = row + 4 * static_cast<std::ptrdiff_t>(X);
                if (ix >= 0 && iy >= 0 && ix < w && iy < h) std::memcpy(o, picture.pixel(ix, iy), 16);
                else o[0] = o[1] = o[2] = o[3] = 0.0f;
            }
        }
    });
    return out;
}

}  // namespace kelmo
