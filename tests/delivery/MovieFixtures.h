#pragma once
// What the movie export tests write and look at: synthetic clips, the driver run on
// them, and what FFmpeg itself reads back from the written file.
#include "delivery/ExportDriver.h"
#include "delivery/MovieExport.h"
#include "platform/media/AudioReader.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace kelmo::test {

// A written movie as libavformat sees it.
struct MovieProbe {
    std::string codec, tag, pixelFormat;
    int profile = 0;
    int width = 0, height = 0;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    int videoTimescale = 0;
    int audioTracks = 0;
    double duration = 0;
    std::int64_t frames = 0;  // counted by decoding
    bool decodedCleanly = true;
};

inline MovieProbe probeMovie(const std::string& path) {
    MovieProbe probe;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return probe;
    avformat_find_stream_info(format, nullptr);
    probe.duration = double(format->duration) / AV_TIME_BASE;
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) ++probe.audioTracks;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || video >= 0) continue;
        video = int(i);
        probe.codec = avcodec_get_name(par->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {0};
        av_fourcc_make_string(tag, par->codec_tag);
        probe.tag = tag;
        const char* pix = av_get_pix_fmt_name(AVPixelFormat(par->format));
        probe.pixelFormat = pix ? pix : "";
        probe.profile = par->profile;
        probe.width = par->width;
        probe.height = par->height;
        probe.primaries = par->color_primaries;
        probe.transfer = par->color_trc;
        probe.matrix = par->color_space;
        probe.range = par->color_range;
        probe.videoTimescale = format->streams[i]->time_base.den;
    }
    if (video >= 0) {
        const AVCodecParameters* par = format->streams[video]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, par);
        codec->err_recognition = AV_EF_EXPLODE;
        avcodec_open2(codec, decoder, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        const auto receive = [&] {
            while (avcodec_receive_frame(codec, frame) == 0) ++probe.frames;
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == video && avcodec_send_packet(codec, packet) < 0) probe.decodedCleanly = false;
            av_packet_unref(packet);
            receive();
        }
        avcodec_send_packet(codec, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
    avformat_close_input(&format);
    return probe;
}

// The movie header's timescale, and whether the movie box comes before the media data.
struct MovieLayoutFacts {
    std::uint32_t movieTimescale = 0;
    bool moovFirst = false;
};

inline MovieLayoutFacts movieLayoutFacts(const std::string& path) {
    const std::vector<std::uint8_t> bytes = detail::readAll(path);
    MovieLayoutFacts facts;
    std::size_t moov = std::string::npos, mdat = std::string::npos;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        const std::uint64_t size = detail::be32(&bytes[at]);
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        if (type == "moov") moov = at;
        if (type == "mdat") mdat = at;
        if (size < 8) break;
        at += std::size_t(size);
    }
    if (moov != std::string::npos) {
        const std::size_t mvhd = detail::findBox(bytes, moov + 8, bytes.size(), "mvhd");
        if (mvhd != std::string::npos) facts.movieTimescale = detail::be32(&bytes[mvhd + 8 + 4 + 8]);
    }
    facts.moovFirst = moov < mdat;
    return facts;
}

// The frame numbers of every frame of the movie, read from its pictures shown as the
// movie asks, then turned by `turn`.
inline std::vector<int> frameNumbers(const std::string& path, const TrackTransform& turn = {}) {
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    FrameReader reader(asset, *asset.firstVideoTrack());
    reader.startReading();
    std::vector<int> numbers;
    while (std::optional<DecodedFrame> frame = reader.nextFrame()) {
        ConversionOptions options;
        options.orientation = asset.firstVideoTrack()->preferredTransform;
        const FloatRGBABuffer shown = convertFrame(*frame, options);
        numbers.push_back(turn.isIdentity() ? readFrameNumber(shown) : readFrameNumber(orientPicture(shown, turn)));
    }
    return numbers;
}

// The amplitude of a sine of `frequency` in one channel of interleaved stereo samples.
inline double sineAmplitude(const std::vector<float>& samples, double frequency, int rate = 48000) {
    double re = 0, im = 0;
    const std::size_t frames = samples.size() / 2;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2 * M_PI * frequency * double(i) / rate;
        re += samples[2 * i] * std::cos(phase);
        im += samples[2 * i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(frames);
}

// Every sample of the first audio track of the movie, as 48 kHz stereo.
inline std::vector<float> movieSound(const std::string& path) {
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    AudioReader reader(asset, *asset.tracks(MediaKind::audio).at(0));
    reader.startReading();
    std::vector<float> all;
    while (std::optional<AudioBlock> block = reader.nextBlock()) all.insert(all.end(), block->samples.begin(), block->samples.end());
    return all;
}

inline std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelmo::test
