/*
 * Opens a movie with libavformat, copies the parameters of its first video stream into a plain
 * struct, then decodes that stream to its end to count the frames. A file that cannot be opened
 * gives the struct's defaults, so a test should look at the codec or the frame count before it
 * relies on the rest.
 */
#pragma once
// What FFmpeg itself reads back from a written movie: the first video stream's codec,
// tags and colour, the track counts, and the frames it decodes.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <cstdint>
#include <string>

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
    // Starts true and is cleared only when the decoder refuses a packet, so it is also true where
    // nothing was decoded; read it together with frames.
    bool decodedCleanly = true;
};

inline MovieProbe probeMovie(const std::string& path) {
    MovieProbe probe;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return probe;
    avformat_find_stream_info(format, nullptr);
    // libavformat counts in millionths of a second: 2500000 gives 2.5.
    probe.duration = double(format->duration) / AV_TIME_BASE;
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO) ++probe.audioTracks;
        // Audio is counted over all streams, but only the first video stream is described.
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || video >= 0) continue;
        video = int(i);
        probe.codec = avcodec_get_name(par->codec_id);
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {0};
        av_fourcc_make_string(tag, par->codec_tag);
        probe.tag = tag;
        const char* pix = av_get_pix_fmt_name(AVPixelFormat(par->format));
        // The name is null for a format FFmpeg does not know, and a std::string must not be built
        // from null.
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
        // Makes the decoder report the damage it detects as an error instead of hiding it.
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
        // A null packet marks the end of input; without it the frames the decoder still holds back
        // for reordering would be missing from the count.
        avcodec_send_packet(codec, nullptr);
        receive();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
    avformat_close_input(&format);
    return probe;
}

}  // namespace kelmo::test
