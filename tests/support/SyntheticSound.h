/*
 * Encodes float samples in memory into a sound file through libavcodec and libavformat, and can
 * spoil such a file so that it serves as a decoding failure case. Each track gets its own encoder
 * and stream; every stream has to exist before the header is written, and every encoder has to be
 * flushed before the trailer. Packets from all encoders pass through one shared packet and one
 * muxer. The damaged variant first writes a sound M4A, then patches its bytes on disk.
 */
#pragma once
// Writes small sound files for audio tests and benchmarks with the FFmpeg libraries:
// one or more audio tracks of given float samples (interleaved, any channel count)
// in WAV, MP3, ADTS AAC, M4A (AAC in MPEG-4), FLAC or AIFF. Header-only, like
// SyntheticClip.h, so the benchmarks can use it too.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmo::test {

enum class SoundFormat { wavFloat, wav16, mp3, adts, m4a, flac, aiff };

// Samples run frame by frame, so stereo is left, right, left, right. `channels` must be at least
// 1, as the frame count is found by dividing by it.
struct SoundTrack {
    std::vector<float> samples;  // interleaved
    int channels = 2;
};

// All tracks share `format` and `sampleRate`. Setup failures throw std::runtime_error.
inline void writeSound(const std::string& path, SoundFormat format, const std::vector<SoundTrack>& tracks,
                       int sampleRate = 48000) {
    const char* container = "wav";
    AVCodecID codecId = AV_CODEC_ID_PCM_F32LE;
    const char* encoderName = nullptr;
    // The values set above are the wavFloat case. For mp3 the encoder is looked up by name, so
    // `codecId` plays no part.
    switch (format) {
        case SoundFormat::wavFloat: break;
        case SoundFormat::wav16: codecId = AV_CODEC_ID_PCM_S16LE; break;
        case SoundFormat::mp3: container = "mp3"; encoderName = "libmp3lame"; break;
        case SoundFormat::adts: container = "adts"; codecId = AV_CODEC_ID_AAC; break;
        case SoundFormat::m4a: container = "ipod"; codecId = AV_CODEC_ID_AAC; break;
        case SoundFormat::flac: container = "flac"; codecId = AV_CODEC_ID_FLAC; break;
        case SoundFormat::aiff: container = "aiff"; codecId = AV_CODEC_ID_PCM_S16BE; break;
    }
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, container, path.c_str()) < 0) throw std::runtime_error("format");
    struct Encoding {
        AVCodecContext* codec = nullptr;
        AVStream* stream = nullptr;
        const SoundTrack* track = nullptr;
        std::int64_t next = 0;
    };
    std::vector<Encoding> encodings;
    for (const SoundTrack& track : tracks) {
        const AVCodec* encoder = encoderName ? avcodec_find_encoder_by_name(encoderName) : avcodec_find_encoder(codecId);
        if (!encoder) throw std::runtime_error("encoder");
        Encoding e;
        // Points into the caller's vector, which outlives the encoding.
        e.track = &track;
        e.codec = avcodec_alloc_context3(encoder);
        e.codec->sample_rate = sampleRate;
        av_channel_layout_default(&e.codec->ch_layout, track.channels);
        e.codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLT;
        // Starts from the encoder's first format but prefers float, planar or interleaved, so
        // samples need no conversion; the last float entry in the list wins.
        for (const AVSampleFormat* f = encoder->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) e.codec->sample_fmt = *f;
        e.codec->bit_rate = 192000;
        e.codec->time_base = {1, sampleRate};
        // Must be set before the encoder opens: containers such as MPEG-4 keep the codec's setup
        // data in their header, not in the packets.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(e.codec, encoder, nullptr) < 0) throw std::runtime_error("open encoder");
        e.stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(e.stream->codecpar, e.codec);
        e.stream->time_base = {1, sampleRate};
        encodings.push_back(e);
    }
    if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) throw std::runtime_error("open file");
    if (avformat_write_header(out, nullptr) < 0) throw std::runtime_error("header");
    AVPacket* packet = av_packet_alloc();
    const auto drain = [&](Encoding& e) {
        while (avcodec_receive_packet(e.codec, packet) == 0) {
            // Writing the header may change a stream's time base, so timestamps counted in samples
            // are converted here.
            av_packet_rescale_ts(packet, e.codec->time_base, e.stream->time_base);
            packet->stream_index = e.stream->index;
            // Takes over the packet's data and leaves it blank, ready for the next receive.
            av_interleaved_write_frame(out, packet);
        }
    };
    for (Encoding& e : encodings) {
        const int channels = e.track->channels;
        const auto total = std::int64_t(e.track->samples.size()) / channels;
        // PCM encoders report a frame size of 0 and take any length. With 1024, 48000 samples a
        // channel give 46 full frames and a last one of 896.
        const int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
        AVFrame* frame = av_frame_alloc();
        for (std::int64_t at = 0; at < total; at += frameSize) {
            const int n = int(std::min<std::int64_t>(frameSize, total - at));
            // Set anew each round, because the unref below clears the frame's fields as well as
            // its buffer.
            frame->nb_samples = n;
            frame->format = e.codec->sample_fmt;
            av_channel_layout_copy(&frame->ch_layout, &e.codec->ch_layout);
            frame->sample_rate = sampleRate;
            av_frame_get_buffer(frame, 0);
            const float* in = e.track->samples.data() + at * channels;
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) {
                    const float v = in[i * channels + c];
                    // Only the integer formats use the clamped value, as going past full scale
                    // would overflow them; float formats keep the sample as given. For 16 bits,
                    // 0.25 becomes 8191.
                    const float clamped = std::clamp(v, -1.0f, 1.0f);
                    switch (e.codec->sample_fmt) {
                        case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(frame->data[0])[i * channels + c] = v; break;
                        case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(frame->extended_data[c])[i] = v; break;
                        case AV_SAMPLE_FMT_S16:
                            reinterpret_cast<std::int16_t*>(frame->data[0])[i * channels + c] =
                                std::int16_t(clamped * 32767);
                            break;
                        case AV_SAMPLE_FMT_S16P:
                            reinterpret_cast<std::int16_t*>(frame->extended_data[c])[i] = std::int16_t(clamped * 32767);
                            break;
                        case AV_SAMPLE_FMT_S32:
                            // Scaled in double because float would round 2147483647 up to
                            // 2147483648, which does not fit.
                            reinterpret_cast<std::int32_t*>(frame->data[0])[i * channels + c] =
                                std::int32_t(double(clamped) * 2147483647.0);
                            break;
                        default: throw std::runtime_error("sample format");
                    }
                }
            frame->pts = at;
            avcodec_send_frame(e.codec, frame);
            av_frame_unref(frame);
            drain(e);
        }
        av_frame_free(&frame);
        // A null frame ends the stream, so the encoder releases the packets it still holds back.
        avcodec_send_frame(e.codec, nullptr);
        drain(e);
    }
    // Writes out packets still queued for interleaving, so it needs the file open.
    av_write_trailer(out);
    av_packet_free(&packet);
    for (Encoding& e : encodings) avcodec_free_context(&e.codec);
    avio_closep(&out->pb);
    avformat_free_context(out);
}

// A second of stereo AAC in an M4A whose coded data is then overwritten with noise:
// the file opens and states its sound, its packets do not decode.
inline void writeDamagedM4A(const std::string& path) {
    writeSound(path, SoundFormat::m4a, {{std::vector<float>(2 * 48000, 0.25f), 2}});
    std::string bytes;
    {
        // The inner block closes the reader before the same path is rewritten.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t mdat = bytes.find("mdat");
    if (mdat == std::string::npos) throw std::runtime_error("mdat");
    std::uint32_t noise = 12345;
    // Starting after the four letters keeps the box's size and type intact. The fixed seed gives
    // the same noise on every run, beginning with byte 0xD3.
    for (std::size_t i = mdat + 4; i < bytes.size() && i < mdat + 4 + 20000; ++i) {
        noise = noise * 1103515245u + 12345u;
        bytes[i] = char(noise >> 24);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace kelmo::test
