#pragma once
// Writes small movies for media tests and benchmarks with the FFmpeg libraries:
// every frame carries its own number as a 4 × 4 grid of black and white cells (read
// back with readFrameNumber), or 75 % colour bars coded exactly for the clip's
// matrix, range and bit depth. Options cover the codec (MPEG-4 part 2, H.264
// lossless or not, HEVC 10-bit), frame rate or explicit variable frame times, GOP
// and B-frames, a display matrix, colour tags, audio tracks, movie metadata keys,
// a picture painted by a function of the frame and pixel,
// and metadata boxes added to a track afterwards.
//
// Header-only so that the benchmarks, which do not link the test-support library,
// can use it too.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "platform/media/ColorTags.h"
#include "platform/media/DecodedFrame.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/media/TrackTransform.h"
#include "platform/pixel/Bitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelmo::test {

// ffv1: lossless, and the one that can carry an alpha plane.
enum class ClipCodec { mpeg4, h264, h264Lossless, hevc10, ffv1 };
// texture: smooth light that drifts from frame to frame with fine noise, so the
// entropy coder and the decoder have realistic work (for benchmarks).
enum class ClipPattern { frameNumber, bars75, texture };

// One audio track's sine: its frequency, amplitude and where in the clip it sounds
// (an end of 0 or less: to the end of the video).
struct ClipSound {
    double frequency = 440;
    double amplitude = 0.25;
    double start = 0;
    double end = 0;
    int channels = 2;
};

struct ClipOptions {
    ClipCodec codec = ClipCodec::mpeg4;
    ClipPattern pattern = ClipPattern::frameNumber;
    FramePixelFormat pixels = FramePixelFormat::yuv420p;
    int width = 320;
    int height = 240;
    int frames = 30;
    int rateNum = 25;  // frames per second as a fraction
    int rateDen = 1;
    // Explicit presentation times in seconds (variable frame rate); overrides the
    // rate. One per frame, increasing.
    std::vector<double> frameTimes;
    int timescale = 600;  // of the video track
    int gop = 12;
    int bFrames = 0;      // H.264 only
    std::optional<TrackTransform> displayMatrix;
    ColorTags colors;     // unspecified values are left untagged
    // ffv1 only: an alpha plane of this one value (0 to 1) beside the 8-bit 4:2:0 or
    // 4:4:4 colour planes.
    std::optional<double> alpha;
    int audioTracks = 0;
    // bars75 only: noise of up to ± this many 8-bit codes added to Y′, new in every frame.
    int lumaNoise = 0;
    // Tracks described one by one; when given, they replace `audioTracks`.
    std::vector<ClipSound> sounds;
    std::string container = "mov";  // or "mp4"
    // The movie box before the media data, so that a file cut short still opens.
    bool faststart = false;
    // Movie-level metadata written as "mdta" keys of the movie's user data.
    std::vector<std::pair<std::string, std::string>> movieMetadata;
    // "mdta" keys added as a "meta" box to the video track after writing.
    std::vector<std::pair<std::string, std::string>> trackMetadata;
    // When set, replaces the pattern: the grey level (0 black .. 1 white) of pixel
    // (x, y) in frame `index`, with neutral chroma.
    std::function<double(int index, int x, int y)> paint;
};

namespace detail {

inline void check(int code, const char* what) {
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(code, text, sizeof text);
        throw std::runtime_error(std::string(what) + ": " + text);
    }
}

inline AVPixelFormat avPixels(FramePixelFormat f) {
    switch (f) {
        case FramePixelFormat::yuv420p: return AV_PIX_FMT_YUV420P;
        case FramePixelFormat::yuv422p: return AV_PIX_FMT_YUV422P;
        case FramePixelFormat::yuv444p: return AV_PIX_FMT_YUV444P;
        case FramePixelFormat::yuv420p10: return AV_PIX_FMT_YUV420P10LE;
        case FramePixelFormat::yuv422p10: return AV_PIX_FMT_YUV422P10LE;
        case FramePixelFormat::yuv444p10: return AV_PIX_FMT_YUV444P10LE;
        case FramePixelFormat::nv12: return AV_PIX_FMT_NV12;
        case FramePixelFormat::p010: return AV_PIX_FMT_P010LE;
    }
    return AV_PIX_FMT_YUV420P;
}

inline AVColorPrimaries avPrimaries(ColorPrimaries p) {
    switch (p) {
        case ColorPrimaries::bt709: return AVCOL_PRI_BT709;
        case ColorPrimaries::bt470bg: return AVCOL_PRI_BT470BG;
        case ColorPrimaries::smpte170m: return AVCOL_PRI_SMPTE170M;
        case ColorPrimaries::bt2020: return AVCOL_PRI_BT2020;
        case ColorPrimaries::dciP3: return AVCOL_PRI_SMPTE431;
        case ColorPrimaries::displayP3: return AVCOL_PRI_SMPTE432;
        default: return AVCOL_PRI_UNSPECIFIED;
    }
}

inline AVColorTransferCharacteristic avTransfer(ColorTransfer t) {
    switch (t) {
        case ColorTransfer::bt709: return AVCOL_TRC_BT709;
        case ColorTransfer::srgb: return AVCOL_TRC_IEC61966_2_1;
        case ColorTransfer::linear: return AVCOL_TRC_LINEAR;
        case ColorTransfer::pq: return AVCOL_TRC_SMPTE2084;
        case ColorTransfer::hlg: return AVCOL_TRC_ARIB_STD_B67;
        case ColorTransfer::bt2020_10: return AVCOL_TRC_BT2020_10;
        case ColorTransfer::gamma22: return AVCOL_TRC_GAMMA22;
        default: return AVCOL_TRC_UNSPECIFIED;
    }
}

inline AVColorSpace avMatrix(ColorMatrix m) {
    switch (m) {
        case ColorMatrix::bt709: return AVCOL_SPC_BT709;
        case ColorMatrix::bt601: return AVCOL_SPC_SMPTE170M;
        case ColorMatrix::bt2020: return AVCOL_SPC_BT2020_NCL;
        default: return AVCOL_SPC_UNSPECIFIED;
    }
}

}  // namespace detail

// Y′CbCr code values of a non-linear R′G′B′ colour (each 0..1) for a matrix
// (unspecified: BT.709), a range (unspecified: limited) and a bit depth, rounded.
inline std::array<int, 3> yuvCodes(double r, double g, double b, ColorMatrix matrix, ColorRange range, int bits) {
    double kr = 0.2126, kb = 0.0722;
    if (matrix == ColorMatrix::bt601) kr = 0.299, kb = 0.114;
    if (matrix == ColorMatrix::bt2020) kr = 0.2627, kb = 0.0593;
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double cb = (b - y) / (2 * (1 - kb));
    const double cr = (r - y) / (2 * (1 - kr));
    const double unit = std::ldexp(1.0, bits - 8);
    if (range == ColorRange::full) {
        const double max = std::ldexp(1.0, bits) - 1;
        const double mid = std::ldexp(1.0, bits - 1);
        return {int(std::lround(y * max)), int(std::lround(mid + cb * max)), int(std::lround(mid + cr * max))};
    }
    return {int(std::lround((16 + 219 * y) * unit)), int(std::lround((128 + 224 * cb) * unit)),
            int(std::lround((128 + 224 * cr) * unit))};
}

// The eight 75 % bars in order: white, yellow, cyan, green, magenta, red, blue, black
// (non-linear R′G′B′).
inline const std::array<std::array<double, 3>, 8>& bars75() {
    static const std::array<std::array<double, 3>, 8> bars = {{{.75, .75, .75},
                                                               {.75, .75, 0},
                                                               {0, .75, .75},
                                                               {0, .75, 0},
                                                               {.75, 0, .75},
                                                               {.75, 0, 0},
                                                               {0, 0, .75},
                                                               {0, 0, 0}}};
    return bars;
}

// Bar index of column x in a picture `width` wide.
inline int barAt(int x, int width) { return std::min(7, x * 8 / width); }

// Which of the 16 cells of the frame-number grid a pixel lies in.
inline int cellAt(int x, int y, int width, int height) { return (y * 4 / height) * 4 + (x * 4 / width); }

// The frame number shown by a picture (cells read at their centres, bright = 1),
// or −1 when a cell is neither clearly bright nor clearly dark.
inline int readFrameNumber(const FloatRGBABuffer& picture) {
    const int w = picture.width(), h = picture.height();
    int number = 0;
    for (int bit = 0; bit < 16; ++bit) {
        const int cx = (bit % 4) * w / 4, cy = (bit / 4) * h / 4;
        const int cw = w / 4, ch = h / 4;
        double sum = 0;
        int count = 0;
        for (int y = cy + ch / 4; y < cy + 3 * ch / 4; ++y)
            for (int x = cx + cw / 4; x < cx + 3 * cw / 4; ++x) {
                sum += picture.pixel(x, y)[1];
                ++count;
            }
        const double mean = count ? sum / count : 0;
        if (mean > 0.35) number |= 1 << bit;
        else if (mean > 0.1) return -1;
    }
    return number;
}

// The frame number shown by an 8-bit RGBA picture (a rendered preview).
inline int readFrameNumber(const pixel::Bitmap& bitmap) {
    FloatRGBABuffer levels(bitmap.width(), bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            for (int c = 0; c < 4; ++c) levels.row(y)[4 * x + c] = bitmap.row<std::uint8_t>(y)[4 * x + c] / 255.0f;
    return readFrameNumber(levels);
}

namespace detail {

inline void fillPicture(AVFrame* frame, const ClipOptions& o, int index) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    const int bits = d->comp[0].depth;
    const bool wide = bits > 8;
    auto put = [&](int plane, int x, int y, int value) {
        std::uint8_t* row = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
        if (wide) {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(row + 2 * x, &v, 2);
        } else {
            row[x] = static_cast<std::uint8_t>(value);
        }
    };
    const int sx = d->log2_chroma_w, sy = d->log2_chroma_h;
    const int cw = AV_CEIL_RSHIFT(o.width, sx), ch = AV_CEIL_RSHIFT(o.height, sy);
    if (d->nb_components == 4) {
        const int code = static_cast<int>(std::lround(o.alpha.value_or(1.0) * ((1 << bits) - 1)));
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) put(3, x, y, code);
    }
    if (o.paint) {
        const auto black = yuvCodes(0, 0, 0, o.colors.matrix, o.colors.range, bits);
        const auto white = yuvCodes(1, 1, 1, o.colors.matrix, o.colors.range, bits);
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                const double level = std::clamp(o.paint(index, x, y), 0.0, 1.0);
                put(0, x, y, static_cast<int>(std::lround(black[0] + level * (white[0] - black[0]))));
            }
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                put(1, x, y, black[1]);
                put(2, x, y, black[2]);
            }
        return;
    }
    if (o.pattern == ClipPattern::bars75) {
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                const auto& c = bars75()[barAt(x, o.width)];
                int noise = 0;
                if (o.lumaNoise > 0) {
                    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                                      static_cast<std::uint32_t>(index + 1) * 83492791u;
                    h ^= h >> 13;
                    h *= 0x5bd1e995u;
                    h ^= h >> 15;
                    noise = (static_cast<int>(h % static_cast<std::uint32_t>(2 * o.lumaNoise + 1)) - o.lumaNoise) << (bits - 8);
                }
                put(0, x, y, yuvCodes(c[0], c[1], c[2], o.colors.matrix, o.colors.range, bits)[0] + noise);
            }
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const auto& c = bars75()[barAt(x << sx, o.width)];
                const auto codes = yuvCodes(c[0], c[1], c[2], o.colors.matrix, o.colors.range, bits);
                put(1, x, y, codes[1]);
                put(2, x, y, codes[2]);
            }
        return;
    }
    if (o.pattern == ClipPattern::texture) {
        const int down = 10 - bits;  // generated at 10 bits
        auto scale = [&](int v) { return down > 0 ? v >> down : v << -down; };
        auto triangle = [](int v, int period) {
            const int p = ((v % period) + period) % period;
            return p < period / 2 ? p : period - p;
        };
        for (int y = 0; y < o.height; ++y)
            for (int x = 0; x < o.width; ++x) {
                std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                                  static_cast<std::uint32_t>(index) * 83492791u;
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                const int noise = static_cast<int>((h >> 15) & 15) - 8;
                const int light = 120 + triangle(x + 12 * index, 2048) * 400 / 1024 + triangle(y * 3, 1800) * 240 / 900;
                put(0, x, y, scale(std::clamp(light + noise, 64, 940)));
            }
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                put(1, x, y, scale(512 + triangle(x * 2 + 4 * index, 1600) / 8 - 50));
                put(2, x, y, scale(512 + triangle(y * 3 + 2 * index, 1200) / 8 - 37));
            }
        return;
    }
    const auto black = yuvCodes(0, 0, 0, o.colors.matrix, o.colors.range, bits);
    const auto white = yuvCodes(1, 1, 1, o.colors.matrix, o.colors.range, bits);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
            put(0, x, y, (index >> cellAt(x, y, o.width, o.height)) & 1 ? white[0] : black[0]);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            put(1, x, y, black[1]);
            put(2, x, y, black[2]);
        }
}

inline double frameTime(const ClipOptions& o, int i) {
    if (!o.frameTimes.empty()) return o.frameTimes[i];
    return double(i) * o.rateDen / o.rateNum;
}

struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    std::vector<AVCodecContext*> audio;
    std::vector<AVStream*> audioStreams;
    AVStream* videoStream = nullptr;
    ~Output() {
        avcodec_free_context(&video);
        for (auto*& a : audio) avcodec_free_context(&a);
        if (format) {
            if (format->pb) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

inline void drain(Output& out, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    check(avcodec_send_frame(codec, frame), "send frame");
    AVPacket* packet = av_packet_alloc();
    for (;;) {
        const int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        check(r, "receive packet");
        if (packet->duration <= 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->framerate.num > 0)
            packet->duration = av_rescale_q(1, av_inv_q(codec->framerate), codec->time_base);
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        check(av_interleaved_write_frame(out.format, packet), "write packet");
    }
    av_packet_free(&packet);
}

inline std::vector<std::uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}
inline void appendBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    putBe32(out.data() + at, v);
}
inline void appendText(std::vector<std::uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Offsets of the top-level box of `type` and of its direct children of `child`.
inline std::size_t findBox(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t end, const char* type) {
    while (from + 8 <= end) {
        const std::uint32_t size = be32(&bytes[from]);
        if (std::memcmp(&bytes[from + 4], type, 4) == 0) return from;
        if (size < 8) break;
        from += size;
    }
    return std::string::npos;
}

// A QuickTime "meta" box with an "mdta" handler, a keys table and one UTF-8 item per key.
inline std::vector<std::uint8_t> mdtaMeta(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::uint8_t> hdlr, keysBox, ilst, meta;
    appendBe32(hdlr, 33);
    appendText(hdlr, "hdlr");
    appendBe32(hdlr, 0);
    appendBe32(hdlr, 0);
    appendText(hdlr, "mdta");
    for (int i = 0; i < 3; ++i) appendBe32(hdlr, 0);
    hdlr.push_back(0);
    std::vector<std::uint8_t> keyList;
    for (const auto& [key, value] : entries) {
        appendBe32(keyList, static_cast<std::uint32_t>(8 + key.size()));
        appendText(keyList, "mdta");
        appendText(keyList, key);
    }
    appendBe32(keysBox, static_cast<std::uint32_t>(16 + keyList.size()));
    appendText(keysBox, "keys");
    appendBe32(keysBox, 0);
    appendBe32(keysBox, static_cast<std::uint32_t>(entries.size()));
    keysBox.insert(keysBox.end(), keyList.begin(), keyList.end());
    std::vector<std::uint8_t> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& value = entries[i].second;
        appendBe32(items, static_cast<std::uint32_t>(8 + 16 + value.size()));
        appendBe32(items, static_cast<std::uint32_t>(i + 1));
        appendBe32(items, static_cast<std::uint32_t>(16 + value.size()));
        appendText(items, "data");
        appendBe32(items, 1);
        appendBe32(items, 0);
        appendText(items, value);
    }
    appendBe32(ilst, static_cast<std::uint32_t>(8 + items.size()));
    appendText(ilst, "ilst");
    ilst.insert(ilst.end(), items.begin(), items.end());
    appendBe32(meta, static_cast<std::uint32_t>(8 + hdlr.size() + keysBox.size() + ilst.size()));
    appendText(meta, "meta");
    meta.insert(meta.end(), hdlr.begin(), hdlr.end());
    meta.insert(meta.end(), keysBox.begin(), keysBox.end());
    meta.insert(meta.end(), ilst.begin(), ilst.end());
    return meta;
}

// Appends `box` to the first track of the movie box (which FFmpeg writes after the
// media data, so no chunk offset moves) and fixes the sizes of the parents.
inline void addToFirstTrack(const std::string& path, const std::vector<std::uint8_t>& box) {
    std::vector<std::uint8_t> bytes = readAll(path);
    const std::size_t moov = findBox(bytes, 0, bytes.size(), "moov");
    if (moov == std::string::npos) throw std::runtime_error("no movie box");
    const std::size_t moovEnd = moov + be32(&bytes[moov]);
    const std::size_t trak = findBox(bytes, moov + 8, moovEnd, "trak");
    if (trak == std::string::npos) throw std::runtime_error("no track box");
    const std::size_t trakEnd = trak + be32(&bytes[trak]);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(trakEnd), box.begin(), box.end());
    putBe32(&bytes[trak], static_cast<std::uint32_t>(be32(&bytes[trak]) + box.size()));
    putBe32(&bytes[moov], static_cast<std::uint32_t>(be32(&bytes[moov]) + box.size()));
    writeAll(path, bytes);
}

}  // namespace detail

// Overwrites the width and height of the first visual sample description (the size
// a demuxer sees before any decoder runs).
inline void patchSampleDescriptionSize(const std::string& path, int width, int height) {
    std::vector<std::uint8_t> bytes = detail::readAll(path);
    for (std::size_t i = 0; i + 40 < bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], "stsd", 4) != 0) continue;
        // stsd: version and flags, entry count, then the entry: size, format, six
        // reserved bytes, reference index, 16 bytes of versions and qualities.
        const std::size_t entry = i + 4 + 8;
        const std::size_t sizeAt = entry + 8 + 8 + 16;
        bytes[sizeAt] = std::uint8_t(width >> 8), bytes[sizeAt + 1] = std::uint8_t(width);
        bytes[sizeAt + 2] = std::uint8_t(height >> 8), bytes[sizeAt + 3] = std::uint8_t(height);
        detail::writeAll(path, bytes);
        return;
    }
    throw std::runtime_error("no sample description");
}

// Writes the clip to `path`; throws std::runtime_error when FFmpeg refuses.
inline void writeSyntheticClip(const std::string& path, const ClipOptions& o) {
    using namespace detail;
    if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
    Output out;
    check(avformat_alloc_output_context2(&out.format, nullptr, o.container.c_str(), path.c_str()), "output");

    const char* encoderName = o.codec == ClipCodec::mpeg4    ? "mpeg4"
                              : o.codec == ClipCodec::hevc10 ? "libx265"
                              : o.codec == ClipCodec::ffv1   ? "ffv1"
                                                             : "libx264";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) throw std::runtime_error(std::string("no encoder ") + encoderName);
    out.video = avcodec_alloc_context3(encoder);
    AVCodecContext* v = out.video;
    v->width = o.width;
    v->height = o.height;
    v->time_base = o.frameTimes.empty() && o.timescale <= 0 ? AVRational{o.rateDen, o.rateNum} : AVRational{1, o.timescale};
    v->framerate = AVRational{o.rateNum, o.rateDen};
    v->pix_fmt = o.codec == ClipCodec::hevc10 && o.pixels == FramePixelFormat::yuv420p ? AV_PIX_FMT_YUV420P10LE
                                                                                        : avPixels(o.pixels);
    if (o.alpha) v->pix_fmt = o.pixels == FramePixelFormat::yuv444p ? AV_PIX_FMT_YUVA444P : AV_PIX_FMT_YUVA420P;
    v->gop_size = o.gop;
    v->max_b_frames = o.codec == ClipCodec::h264 ? o.bFrames : 0;
    v->color_primaries = avPrimaries(o.colors.primaries);
    v->color_trc = avTransfer(o.colors.transfer);
    v->colorspace = avMatrix(o.colors.matrix);
    v->color_range = o.colors.range == ColorRange::full      ? AVCOL_RANGE_JPEG
                     : o.colors.range == ColorRange::limited ? AVCOL_RANGE_MPEG
                                                             : AVCOL_RANGE_UNSPECIFIED;
    v->thread_count = 0;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* encoderOptions = nullptr;
    switch (o.codec) {
        case ClipCodec::mpeg4:
            v->flags |= AV_CODEC_FLAG_QSCALE;
            v->global_quality = FF_QP2LAMBDA * 2;
            break;
        case ClipCodec::h264:
            av_dict_set(&encoderOptions, "preset", "veryfast", 0);
            av_dict_set(&encoderOptions, "crf", "12", 0);
            // Keyframes exactly every `gop` frames: no scene-cut keyframes.
            av_dict_set(&encoderOptions, "x264-params", "scenecut=0", 0);
            v->keyint_min = o.gop;
            break;
        case ClipCodec::h264Lossless:
            av_dict_set(&encoderOptions, "preset", "ultrafast", 0);
            av_dict_set(&encoderOptions, "qp", "0", 0);
            break;
        case ClipCodec::hevc10:
            av_dict_set(&encoderOptions, "preset", "ultrafast", 0);
            av_dict_set(&encoderOptions, "x265-params", "log-level=error", 0);
            break;
        case ClipCodec::ffv1:
            break;
    }
    const int opened = avcodec_open2(v, encoder, &encoderOptions);
    av_dict_free(&encoderOptions);
    check(opened, "open video encoder");
    out.videoStream = avformat_new_stream(out.format, nullptr);
    check(avcodec_parameters_from_context(out.videoStream->codecpar, v), "video parameters");
    out.videoStream->time_base = v->time_base;
    if (o.displayMatrix) {
        auto* m = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!m) throw std::runtime_error("display matrix");
        const TrackTransform& t = *o.displayMatrix;
        auto fixed = [](double x) { return static_cast<std::int32_t>(std::lround(x * 65536.0)); };
        const std::int32_t values[9] = {fixed(t.a), fixed(t.b), 0, fixed(t.c), fixed(t.d), 0,
                                        fixed(t.tx), fixed(t.ty), 1 << 30};
        std::memcpy(m, values, sizeof values);
    }

    const double lastTime = frameTime(o, o.frames - 1) + double(o.rateDen) / o.rateNum;
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    std::vector<ClipSound> sounds = o.sounds;
    if (sounds.empty())
        for (int i = 0; i < o.audioTracks; ++i) sounds.push_back({440, 0.25, 0, 0, i == 0 ? 2 : 1});
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        AVCodecContext* a = avcodec_alloc_context3(aac);
        out.audio.push_back(a);
        a->sample_rate = 48000;
        a->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&a->ch_layout, sounds[i].channels);
        a->bit_rate = 96000;
        a->time_base = AVRational{1, 48000};
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER) a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(a, aac, nullptr), "open audio encoder");
        AVStream* s = avformat_new_stream(out.format, nullptr);
        check(avcodec_parameters_from_context(s->codecpar, a), "audio parameters");
        s->time_base = a->time_base;
        out.audioStreams.push_back(s);
    }

    for (const auto& [key, value] : o.movieMetadata) av_dict_set(&out.format->metadata, key.c_str(), value.c_str(), 0);
    check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open file");
    AVDictionary* muxerOptions = nullptr;
    std::string movieFlags;
    if (!o.movieMetadata.empty()) movieFlags += "+use_metadata_tags";
    if (o.faststart) movieFlags += "+faststart";
    if (!movieFlags.empty()) av_dict_set(&muxerOptions, "movflags", movieFlags.c_str(), 0);
    const int header = avformat_write_header(out.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    check(header, "write header");

    AVFrame* frame = av_frame_alloc();
    frame->format = v->pix_fmt;
    frame->width = o.width;
    frame->height = o.height;
    check(av_frame_get_buffer(frame, 0), "frame buffer");
    for (int i = 0; i < o.frames; ++i) {
        check(av_frame_make_writable(frame), "writable frame");
        fillPicture(frame, o, i);
        frame->pts = static_cast<std::int64_t>(std::llround(frameTime(o, i) * v->time_base.den / v->time_base.num));
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        drain(out, v, out.videoStream, frame);
    }
    drain(out, v, out.videoStream, nullptr);
    av_frame_free(&frame);

    for (std::size_t i = 0; i < out.audio.size(); ++i) {
        AVCodecContext* a = out.audio[i];
        AVFrame* samples = av_frame_alloc();
        samples->format = a->sample_fmt;
        samples->nb_samples = a->frame_size;
        samples->sample_rate = a->sample_rate;
        av_channel_layout_copy(&samples->ch_layout, &a->ch_layout);
        check(av_frame_get_buffer(samples, 0), "audio buffer");
        const ClipSound& sound = sounds[i];
        const double soundEnd = sound.end > 0 ? sound.end : lastTime;
        const auto total = static_cast<std::int64_t>(soundEnd * a->sample_rate);
        for (auto at = static_cast<std::int64_t>(sound.start * a->sample_rate); at < total; at += a->frame_size) {
            check(av_frame_make_writable(samples), "writable audio");
            for (int c = 0; c < a->ch_layout.nb_channels; ++c) {
                auto* data = reinterpret_cast<float*>(samples->data[c]);
                for (int s = 0; s < a->frame_size; ++s)
                    data[s] = float(sound.amplitude * std::sin(2.0 * M_PI * sound.frequency * double(at + s) / a->sample_rate));
            }
            samples->pts = at;
            drain(out, a, out.audioStreams[i], samples);
        }
        drain(out, a, out.audioStreams[i], nullptr);
        av_frame_free(&samples);
    }
    check(av_write_trailer(out.format), "write trailer");
    avio_closep(&out.format->pb);

    if (!o.trackMetadata.empty()) addToFirstTrack(path, mdtaMeta(o.trackMetadata));
}

}  // namespace kelmo::test
