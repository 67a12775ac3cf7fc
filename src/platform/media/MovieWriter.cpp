/*
 * Encodes pictures and sound, and muxes the packets into an MP4 or QuickTime file through a
 * descriptor the caller passes in. Inputs are added first, start() writes the header, the encoding
 * calls then hand back packets for tryAppend() to write, and finish() writes the trailer. The
 * index an add method returns is the input's place in State::inputs. Encoding works on one input's
 * own encoder and buffers without a lock, while tryAppend(), finishInput() and finish() share the
 * muxer under one mutex. The file callbacks note the first system error, so a failed muxer call
 * can be reported with the file's name.
 */
#include "platform/media/MovieWriter.h"

#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/PacketAccess.h"
#include "platform/media/PictureAccess.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>

namespace kelmo {

using namespace media;

namespace {

constexpr const char* kEncodingFailed = MovieWriter::kEncodingFailed;
constexpr int kIOBufferSize = 1 << 18;
// Every this many bytes written the system is asked to start putting the file on the
// disk, without waiting: the caller's fsync at the end then waits for the last few
// megabytes instead of the whole movie.
constexpr std::int64_t kWritebackBytes = std::int64_t(8) << 20;

// Debian's libx265 3.5 writes past its own buffers in the lookahead's cost
// propagation (cutree) when the half-size picture it plans on is less than four
// 8-pixel blocks wide: at every even width from 16 to 48 under valgrind, at every
// preset, and it aborts outright at 40, 46 and 48. Heights are not affected. Below
// this width the propagation is switched off (a small loss of quality, nothing more).
constexpr int kSafeCutreeWidth = 50;

// One track of the movie. The pointers are bare: the stream belongs to the format context, and
// ~State frees the encoder, packet and frame of each input in its list.
struct Input {
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr;  // none for a copied track
    AVRational packetBase{1, 1};        // the time base of the packets appended
    // In seconds, and it does not go backwards; tryAppend compares these positions to keep the
    // tracks close together.
    double position = 0;                // the decode time of the last appended packet
    bool finished = false;
    // AAC: samples waiting for a whole frame, and the next frame's first sample.
    std::vector<float> waiting;
    // Counted in samples per channel, which is also the encoder's time base, so it serves directly
    // as the frame's pts.
    std::int64_t nextSample = 0;
    // Each input is fed by its own thread, so each has its own scratch packet and frame.
    AVPacket* scratch = nullptr;
    AVFrame* frame = nullptr;
};

void throwIfFailed(int code) {
    if (code < 0) throw Problem(kEncodingFailed);
}

}  // namespace

// Everything behind the writer. FFmpeg's callbacks are given this object's address, so it must
// stay where it was allocated for as long as the format and I/O contexts live.
struct MovieWriter::State {
    int fd = -1;
    std::string path;
    MovieLayout layout;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    std::vector<Input> inputs;
    int video = -1;
    VideoEncoding videoEncoding;
    AVBufferPool* pool = nullptr;
    int pictureBytes = 0;
    int lineSizes[3] = {0, 0, 0};
    int planeOffsets[3] = {0, 0, 0};
    // An entry is added when a picture is sent and removed when its packet comes out, so the map
    // holds the pictures still inside the encoder.
    std::map<std::int64_t, std::int64_t> durations;  // pts → duration of pictures sent
    std::optional<std::int64_t> dtsShift;            // decided on the first coded picture
    std::mutex muxing;
    bool started = false;
    CancellationToken cancellation;
    std::atomic<int> ioError{0};  // the system's error number of the first failed read, write or seek
    std::int64_t unwritten = 0;   // bytes written since the system was last asked to write back

    // Notes the error only if none is stored yet: the exchange succeeds while ioError is 0, so a
    // follow-up failure does not hide the first cause.
    static int failedIO(void* opaque, int code) {
        int none = 0;
        static_cast<State*>(opaque)->ioError.compare_exchange_strong(none, code);
        return AVERROR(code);
    }

    // A muxer call's result: the file named in the sentence when its reads or writes
    // failed, else the encoding sentence.
    void throwIfMuxFailed(int code) {
        // A buffered write can fail after the call that filled the buffer has succeeded, so the
        // I/O context's own error is checked even when the code is fine.
        if (code >= 0 && (!io || io->error >= 0)) return;
        const int failed = ioError.load();
        if (failed != 0 && !layout.fileName.empty()) throw FileError::saving(failed, layout.fileName);
        throw Problem(kEncodingFailed);
    }

    // A nonzero answer makes FFmpeg give up the operation it is waiting in.
    static int interrupted(void* opaque) { return static_cast<State*>(opaque)->cancellation.isCancelled() ? 1 : 0; }

    // The descriptor is not closed here; it stays with the caller. Pictures still held elsewhere
    // keep their memory, since FFmpeg releases a pool only when its last buffer has come back.
    ~State() {
        for (Input& input : inputs) {
            avcodec_free_context(&input.encoder);
            av_packet_free(&input.scratch);
            av_frame_free(&input.frame);
        }
        av_buffer_pool_uninit(&pool);
        if (format) avformat_free_context(format);
        if (io) {
            // Freed through the context rather than the pointer first allocated, because FFmpeg
            // may have replaced the buffer in the meantime.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int writePacket(void* opaque, std::uint8_t* data, int size) {
        State& s = *static_cast<State*>(opaque);
        int left = size;
        // A write may take only part of the data, so the loop goes on with the rest; an
        // interrupted call is repeated, and a write of nothing counts as an I/O error so that the
        // loop cannot spin.
        while (left > 0) {
            const ssize_t wrote = ::write(s.fd, data, std::size_t(left));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) return failedIO(opaque, wrote < 0 && errno ? errno : EIO);
            data += wrote;
            left -= int(wrote);
        }
        s.unwritten += size;
        if (s.unwritten >= kWritebackBytes) {
            // Starts the write-back of the whole file's dirty pages and returns; a
            // file system that cannot do this just leaves it all to the fsync.
            ::sync_file_range(s.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            s.unwritten = 0;
        }
        return size;
    }

    static int readPacket(void* opaque, std::uint8_t* data, int size) {
        const int fd = static_cast<State*>(opaque)->fd;
        for (;;) {
            const ssize_t got = ::read(fd, data, std::size_t(size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return failedIO(opaque, errno ? errno : EIO);
            // FFmpeg expects its own end-of-file code from a read callback, not a count of 0.
            return got == 0 ? AVERROR_EOF : int(got);
        }
    }

    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        const int fd = static_cast<State*>(opaque)->fd;
        // This asks for the file's size and must leave the position where it is.
        if (whence == AVSEEK_SIZE) {
            struct stat info {};
            return ::fstat(fd, &info) == 0 ? std::int64_t(info.st_size) : failedIO(opaque, errno ? errno : EIO);
        }
        // The force flag is FFmpeg's own and has to be removed before the system sees the value.
        const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
        return at < 0 ? failedIO(opaque, errno ? errno : EIO) : std::int64_t(at);
    }

    // The packets the encoder has ready.
    std::vector<MediaPacket> drain(Input& input, bool video) {
        std::vector<MediaPacket> packets;
        AVPacket* scratch = input.scratch;
        for (;;) {
            const int got = avcodec_receive_packet(input.encoder, scratch);
            // The encoder either wants more input first or, after the flush, has nothing left;
            // both simply end this round.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
            if (got < 0) throw Problem(kEncodingFailed);
            if (video) {
                // A decode time at most 10 s before its picture: B-frame delays are far shorter.
                if (!dtsShift) {
                    const std::int64_t pending = durations.empty() ? 0 : durations.rbegin()->first - durations.begin()->first;
                    // A B-frame delay is far shorter than 10 s.
                    dtsShift = MovieWriter::decodeShift(scratch->dts, scratch->pts, pending,
                                                        10 * std::int64_t(input.encoder->time_base.den));
                }
                // The one shift is applied to all the packets of the track, so the spacing of
                // their decode times stays as the encoder made it.
                if (scratch->dts != AV_NOPTS_VALUE) scratch->dts += *dtsShift;
                // Looked up by presentation time because packets leave the encoder in decode
                // order, which differs from the order the pictures were sent in when there are
                // B-frames.
                const auto duration = durations.find(scratch->pts);
                if (duration != durations.end()) {
                    scratch->duration = duration->second;
                    durations.erase(duration);
                }
            }
            // Taking the packet leaves the scratch packet blank for the next receive.
            packets.push_back(PacketAccess::take(scratch, input.encoder->time_base));
        }
        return packets;
    }

    // Sends whole AAC frames of the waiting samples (and, at the end, the rest).
    std::vector<MediaPacket> sendSound(Input& input, bool last) {
        AVCodecContext* codec = input.encoder;
        AVFrame* frame = input.frame;
        const int channels = codec->ch_layout.nb_channels;
        // An encoder that states no frame size is fed 1024 samples at a time.
        const int frameSize = codec->frame_size > 0 ? codec->frame_size : 1024;
        std::vector<MediaPacket> packets;
        std::size_t used = 0;
        const std::size_t available = input.waiting.size() / std::size_t(channels);
        // With 2500 samples per channel waiting and a frame size of 1024, two frames are sent and
        // 452 samples stay for the next call; with `last` set they go out as a third, shorter
        // frame.
        while (available - used >= std::size_t(frameSize) || (last && available > used)) {
            const int count = int(std::min<std::size_t>(std::size_t(frameSize), available - used));
            // Unreferencing also clears the frame's format, count and layout, so they are set
            // again for each frame, and before the buffer is requested, which is sized from them.
            av_frame_unref(frame);
            frame->format = codec->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = codec->sample_rate;
            throwIfFailed(av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout));
            throwIfFailed(av_frame_get_buffer(frame, 0));
            const float* from = input.waiting.data() + used * std::size_t(channels);
            for (int c = 0; c < channels; ++c) {
                auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
                // The waiting samples are interleaved while the encoder takes one plane per
                // channel: sample i of channel c is at i × channels + c.
                for (int i = 0; i < count; ++i) plane[i] = from[std::size_t(i) * std::size_t(channels) + std::size_t(c)];
            }
            frame->pts = input.nextSample;
            input.nextSample += count;
            used += std::size_t(count);
            throwIfFailed(avcodec_send_frame(codec, frame));
            // Drained after every frame, because an encoder whose output is left waiting may
            // refuse the next frame, and throwIfFailed would treat that as a failure.
            for (MediaPacket& p : drain(input, false)) packets.push_back(std::move(p));
        }
        input.waiting.erase(input.waiting.begin(), input.waiting.begin() + std::ptrdiff_t(used * std::size_t(channels)));
        return packets;
    }
};

// Sets up the container and its I/O but writes nothing yet. The descriptor does the reading,
// writing and seeking; the path is the name the muxer knows the file by.
MovieWriter::MovieWriter(int fd, std::string path, const MovieLayout& layout) : state_(std::make_unique<State>()) {
    quietLibraryLog();
    State& s = *state_;
    s.fd = fd;
    s.path = std::move(path);
    s.layout = layout;
    const AVOutputFormat* container = av_guess_format(layout.mp4 ? "mp4" : "mov", nullptr, nullptr);
    if (!container || avformat_alloc_output_context2(&s.format, container, nullptr, s.path.c_str()) < 0)
        throw std::runtime_error("the movie muxer is missing");
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIOBufferSize));
    if (!buffer) throw std::bad_alloc();
    s.io = avio_alloc_context(buffer, kIOBufferSize, 1, &s, &State::readPacket, &State::writePacket, &State::seek);
    if (!s.io) {
        // The context was not created, so nothing else owns the buffer yet.
        av_free(buffer);
        throw std::bad_alloc();
    }
    // The muxer returns to earlier places in the file to fill in sizes it learns only later.
    s.io->seekable = AVIO_SEEKABLE_NORMAL;
    s.format->pb = s.io;
    // Tells FFmpeg that the I/O context is the caller's, so it does not close it; ~State frees it.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Moving the movie box to the front reads the file again by its name, and only
    // that file.
    av_freep(&s.format->protocol_whitelist);
    s.format->protocol_whitelist = av_strdup("file");
}

MovieWriter::~MovieWriter() = default;

// Returns none when the encoder is missing, the size or timescale is out of range, or the encoder
// rejects the settings, so the caller can try something else; running out of memory throws.
std::optional<int> MovieWriter::addVideo(const VideoEncoding& e) {
    State& s = *state_;
    const bool hevc = e.codec == VideoCodec::hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec || e.width < 2 || e.height < 2 || e.timescale <= 0) return std::nullopt;
    Input input;
    input.scratch = av_packet_alloc();
    input.frame = av_frame_alloc();
    if (!input.scratch || !input.frame) throw std::bad_alloc();
    input.encoder = avcodec_alloc_context3(codec);
    if (!input.encoder) throw std::bad_alloc();
    AVCodecContext* c = input.encoder;
    c->width = e.width;
    c->height = e.height;
    c->pix_fmt = hevc ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    c->time_base = {1, e.timescale};
    // An unusable rate becomes 30. This is only the nominal rate: the timestamps count in the time
    // base above, so pictures may be unevenly spaced.
    c->framerate = av_d2q(e.frameRate > 0 && std::isfinite(e.frameRate) ? e.frameRate : 30, 100000);
    c->bit_rate = e.bitRate;
    c->sample_aspect_ratio = {1, 1};
    c->color_primaries = AVCOL_PRI_BT709;
    // Only the curve varies, between sRGB and Rec. 709; primaries, matrix and video range are the
    // same for every movie, and makePicture copies all four tags onto its frames.
    c->color_trc = e.transfer == ColorTransfer::srgb ? AVCOL_TRC_IEC61966_2_1 : AVCOL_TRC_BT709;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_range = AVCOL_RANGE_MPEG;
    // Puts the parameter sets in the codec's extra data instead of the stream, where the sample
    // description needs them. It must be set before the encoder is opened.
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    c->thread_count = 0;
    if (e.keyFrameInterval > 0) c->gop_size = e.keyFrameInterval;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", e.preset.c_str(), 0);
    if (hevc) {
        av_dict_set(&options, "profile", "main10", 0);
        av_dict_set(&options, "x265-params",
                    e.width < kSafeCutreeWidth ? "log-level=none:cutree=0" : "log-level=none", 0);
    } else {
        av_dict_set(&options, "profile", "high", 0);
    }
    const int opened = avcodec_open2(c, codec, &options);
    // Opening leaves the options it did not recognise in the dictionary, so it is freed whether or
    // not the encoder opened.
    av_dict_free(&options);
    if (opened < 0) {
        // This input does not reach State::inputs, so ~State would not free these.
        avcodec_free_context(&input.encoder);
        av_packet_free(&input.scratch);
        av_frame_free(&input.frame);
        return std::nullopt;
    }
    input.stream = avformat_new_stream(s.format, nullptr);
    if (!input.stream) throw std::bad_alloc();
    // Copied only after opening, since the encoder produces its extra data at that point.
    throwIfFailed(avcodec_parameters_from_context(input.stream->codecpar, c));
    // FFmpeg's QuickTime default is 'hev1'; players expect the parameter sets in the
    // sample description only, which 'hvc1' says.
    if (hevc) input.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    input.stream->time_base = c->time_base;
    input.stream->avg_frame_rate = c->framerate;
    input.packetBase = c->time_base;

    // The pool's pictures: three planes in one buffer, rows aligned for the encoder.
    const int bytes = hevc ? 2 : 1;
    // Chroma has half the size in both directions, rounded up so that an odd last column or row
    // still has a sample.
    const int chromaWidth = (e.width + 1) / 2, chromaHeight = (e.height + 1) / 2;
    // Rounds up to a multiple of 64: a row of 1080 bytes becomes 1088, and 3840 stays as it is.
    const auto align = [](int n) { return (n + 63) & ~63; };
    s.lineSizes[0] = align(e.width * bytes);
    s.lineSizes[1] = s.lineSizes[2] = align(chromaWidth * bytes);
    s.planeOffsets[0] = 0;
    s.planeOffsets[1] = s.lineSizes[0] * e.height;
    s.planeOffsets[2] = s.planeOffsets[1] + s.lineSizes[1] * chromaHeight;
    // An 8-bit 1080 × 1920 picture has rows of 1088 and 576 bytes: the planes start at 0,
    // 2,088,960 and 2,641,920, and the total with the 64 spare bytes is 3,194,944.
    s.pictureBytes = s.planeOffsets[2] + s.lineSizes[2] * chromaHeight + 64;
    s.pool = av_buffer_pool_init(std::size_t(s.pictureBytes), av_buffer_alloc);
    if (!s.pool) throw std::bad_alloc();
    s.videoEncoding = e;
    s.video = int(s.inputs.size());
    s.inputs.push_back(std::move(input));
    return s.video;
}

// Adds a track whose packets are stored as they come from the source, so it needs the source's
// codec parameters but no encoder.
int MovieWriter::addSoundCopy(const AudioPacketReader& source) {
    State& s = *state_;
    Input input;
    input.scratch = av_packet_alloc();
    input.frame = av_frame_alloc();
    if (!input.scratch || !input.frame) throw std::bad_alloc();
    input.stream = avformat_new_stream(s.format, nullptr);
    if (!input.stream) throw std::bad_alloc();
    const AVCodecParameters* from = PacketSource::parameters(source);
    throwIfFailed(avcodec_parameters_copy(input.stream->codecpar, from));
    // The sample description's own code is kept where the container knows it.
    if (avformat_query_codec(s.format->oformat, from->codec_id, FF_COMPLIANCE_NORMAL) != 1)
        input.stream->codecpar->codec_tag = 0;
    // The time base needs a denominator above 0, so an unknown rate is replaced.
    const int rate = from->sample_rate > 0 ? from->sample_rate : 48000;
    input.stream->time_base = {1, rate};
    input.packetBase = {1, rate};  // replaced by each packet's own base when appended
    s.inputs.push_back(std::move(input));
    return int(s.inputs.size()) - 1;
}

// Returns none when there is no AAC encoder or it rejects the settings. The format is planar
// float, which is what sendSound lays its samples out for.
std::optional<int> MovieWriter::addSoundEncoder(const SoundEncoding& e) {
    State& s = *state_;
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return std::nullopt;
    Input input;
    input.scratch = av_packet_alloc();
    input.frame = av_frame_alloc();
    if (!input.scratch || !input.frame) throw std::bad_alloc();
    input.encoder = avcodec_alloc_context3(codec);
    if (!input.encoder) throw std::bad_alloc();
    AVCodecContext* c = input.encoder;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = e.sampleRate;
    av_channel_layout_default(&c->ch_layout, e.channels);
    c->bit_rate = e.bitRate;
    // One tick per sample, so sample counts can be used as timestamps.
    c->time_base = {1, e.sampleRate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&input.encoder);
        av_packet_free(&input.scratch);
        av_frame_free(&input.frame);
        return std::nullopt;
    }
    input.stream = avformat_new_stream(s.format, nullptr);
    if (!input.stream) throw std::bad_alloc();
    throwIfFailed(avcodec_parameters_from_context(input.stream->codecpar, c));
    input.stream->time_base = c->time_base;
    input.packetBase = c->time_base;
    s.inputs.push_back(std::move(input));
    return int(s.inputs.size()) - 1;
}

// Uncompressed sound needs no encoder, so the stream is described by hand. For 48,000 Hz stereo a
// block is 6 bytes and the bit rate is 2,304,000.
int MovieWriter::addSoundPCM24(int sampleRate, int channels) {
    State& s = *state_;
    Input input;
    input.scratch = av_packet_alloc();
    if (!input.scratch) throw std::bad_alloc();
    input.stream = avformat_new_stream(s.format, nullptr);
    if (!input.stream) throw std::bad_alloc();
    AVCodecParameters* p = input.stream->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = AV_CODEC_ID_PCM_S24LE;
    p->sample_rate = sampleRate;
    av_channel_layout_default(&p->ch_layout, channels);
    p->bits_per_coded_sample = 24;
    p->block_align = 3 * channels;
    p->bit_rate = std::int64_t(sampleRate) * 24 * channels;
    input.stream->time_base = {1, sampleRate};
    input.packetBase = {1, sampleRate};
    s.inputs.push_back(std::move(input));
    return int(s.inputs.size()) - 1;
}

// Builds a packet of `frames` blocks starting at sample `position`; `fill` must write all frames ×
// block_align bytes, which is 6144 for 1024 stereo frames. It is not called for an empty packet.
MediaPacket MovieWriter::pcmPacket(int index, std::size_t frames, std::int64_t position,
                                   const std::function<void(std::uint8_t*)>& fill) {
    Input& input = state_->inputs.at(std::size_t(index));
    const AVCodecParameters* p = input.stream->codecpar;
    const std::size_t size = frames * std::size_t(p->block_align);
    AVPacket* packet = input.scratch;
    // Drops data an earlier call may have left behind if its `fill` threw before the packet was
    // taken.
    av_packet_unref(packet);
    throwIfFailed(av_new_packet(packet, int(size)));
    if (size) fill(packet->data);
    // Uncompressed sound has no reordering, so both times are the same, and each packet can be
    // decoded by itself.
    packet->pts = packet->dts = position;
    packet->duration = std::int64_t(frames);
    packet->flags |= AV_PKT_FLAG_KEY;
    return PacketAccess::take(packet, input.packetBase);
}

void MovieWriter::setCancellation(const CancellationToken& token) {
    state_->cancellation = token;
    state_->format->interrupt_callback = {&State::interrupted, state_.get()};
}

// Writes the header, so all inputs must have been added by now. The muxer may choose other stream
// time bases here, which is why tryAppend rescales each packet.
void MovieWriter::start() {
    State& s = *state_;
    AVDictionary* options = nullptr;
    if (s.layout.faststart) av_dict_set(&options, "movflags", "+faststart", 0);
    if (s.layout.movieTimescale > 0) av_dict_set_int(&options, "movie_timescale", s.layout.movieTimescale, 0);
    if (s.video >= 0) av_dict_set_int(&options, "video_track_timescale", s.videoEncoding.timescale, 0);
    const int written = avformat_write_header(s.format, &options);
    // Freed before the check, which may throw.
    av_dict_free(&options);
    s.throwIfMuxFailed(written);
    s.started = true;
}

// Hands out a picture from the pool to be filled and passed to encodeVideo. Its pixels are
// whatever the buffer held before, so the caller has to write all of them.
VideoPicture MovieWriter::makePicture() {
    State& s = *state_;
    if (s.video < 0) throw std::logic_error("no video input");
    AVFrame* f = av_frame_alloc();
    if (!f) throw std::bad_alloc();
    f->buf[0] = av_buffer_pool_get(s.pool);
    if (!f->buf[0]) {
        av_frame_free(&f);
        throw std::bad_alloc();
    }
    const AVCodecContext* c = s.inputs[std::size_t(s.video)].encoder;
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    for (int i = 0; i < 3; ++i) {
        // The three planes share one buffer, so the single reference in buf[0] keeps them all
        // alive and returns the memory to the pool when the frame is freed.
        f->data[i] = f->buf[0]->data + s.planeOffsets[i];
        f->linesize[i] = s.lineSizes[i];
    }
    f->color_primaries = c->color_primaries;
    f->color_trc = c->color_trc;
    f->colorspace = c->colorspace;
    f->color_range = c->color_range;
    return PictureAccess::adopt(f, s.videoEncoding.codec == VideoCodec::hevc ? 10 : 8);
}

// Sends one picture and returns the packets that are ready, often none at first, because the
// encoder looks ahead. Both times count in ticks of the video timescale.
std::vector<MediaPacket> MovieWriter::encodeVideo(VideoPicture picture, std::int64_t pts, std::int64_t duration) {
    State& s = *state_;
    Input& input = s.inputs.at(std::size_t(s.video));
    AVFrame* f = PictureAccess::frame(picture);
    f->pts = pts;
    // Recorded before sending, since drain may look it up right away. The time is the key, so two
    // pictures must not share one.
    s.durations[pts] = duration;
    throwIfFailed(avcodec_send_frame(input.encoder, f));
    return s.drain(input, true);
}

std::vector<MediaPacket> MovieWriter::finishVideo() {
    State& s = *state_;
    Input& input = s.inputs.at(std::size_t(s.video));
    // A null frame tells the encoder that no more pictures follow, which releases those it held
    // back. The end-of-file answer means it was already told, so a second call just finds nothing.
    const int sent = avcodec_send_frame(input.encoder, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) throw Problem(kEncodingFailed);
    return s.drain(input, true);
}

// The samples are interleaved and `frames` counts them per channel. They are copied, so the
// caller's buffer is free again on return.
std::vector<MediaPacket> MovieWriter::encodeSound(int index, const float* samples, std::size_t frames) {
    Input& input = state_->inputs.at(std::size_t(index));
    const std::size_t channels = std::size_t(input.encoder->ch_layout.nb_channels);
    input.waiting.insert(input.waiting.end(), samples, samples + frames * channels);
    return state_->sendSound(input, false);
}

std::vector<MediaPacket> MovieWriter::finishSound(int index) {
    Input& input = state_->inputs.at(std::size_t(index));
    // The remaining samples go first: after the null frame below the encoder accepts no more.
    std::vector<MediaPacket> packets = state_->sendSound(input, true);
    const int sent = avcodec_send_frame(input.encoder, nullptr);
    if (sent < 0 && sent != AVERROR_EOF) throw Problem(kEncodingFailed);
    for (MediaPacket& p : state_->drain(input, false)) packets.push_back(std::move(p));
    return packets;
}

// Returns false, with the packet untouched, when this input is too far ahead; the caller keeps the
// packet and tries again later. On true the packet has been used up.
bool MovieWriter::tryAppend(int index, MediaPacket& packet) {
    State& s = *state_;
    std::lock_guard lock(s.muxing);
    Input& input = s.inputs.at(std::size_t(index));
    const double time = packet.seconds();
    // The slowest unfinished input is always taken; any other waits while it would
    // run more than kLead ahead of it.
    double slowest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < s.inputs.size(); ++i)
        if (int(i) != index && !s.inputs[i].finished) slowest = std::min(slowest, s.inputs[i].position);
    // Being the slowest, or level with it, is enough to be accepted, so some input can always
    // proceed and the tracks cannot block each other. Once all others are finished `slowest` is
    // infinite and nothing waits.
    if (input.position > slowest && std::isfinite(time) && time > slowest + kLead) return false;

    AVPacket* p = PacketAccess::packet(packet);
    // An empty packet counts as appended, with nothing written.
    if (!p) return true;
    av_packet_rescale_ts(p, PacketAccess::timeBase(packet), input.stream->time_base);
    p->stream_index = input.stream->index;
    if (std::isfinite(time)) input.position = std::max(input.position, time);
    // The muxer takes over the data and may hold it back until the other tracks catch up, so an
    // error reported here can stem from an earlier packet.
    const int wrote = av_interleaved_write_frame(s.format, p);
    // Emptied before the check, so the packet is used up even when the write failed.
    packet = MediaPacket();
    s.throwIfMuxFailed(wrote);
    return true;
}

// Must be called once an input has no more packets: its position stops moving, and the others
// would otherwise be refused as soon as they ran kLead past it.
void MovieWriter::finishInput(int index) {
    std::lock_guard lock(state_->muxing);
    state_->inputs.at(std::size_t(index)).finished = true;
}

void MovieWriter::finish() {
    State& s = *state_;
    std::lock_guard lock(s.muxing);
    // A null packet writes out what the muxer still holds for interleaving; this has to come
    // before the trailer, which completes the index.
    s.throwIfMuxFailed(av_interleaved_write_frame(s.format, nullptr));
    s.throwIfMuxFailed(av_write_trailer(s.format));
    avio_flush(s.io);
    // The flush returns no result, so this call with a code of 0 looks only at the error kept in
    // the I/O context.
    s.throwIfMuxFailed(0);
}

// The amount to add to all decode times, judged from the first coded picture. It is 0 when a time
// is missing or the decode time lies within `span` before the presentation time.
std::int64_t MovieWriter::decodeShift(std::int64_t dts, std::int64_t pts, std::int64_t pending, std::int64_t span) {
    if (pts == AV_NOPTS_VALUE || (dts != AV_NOPTS_VALUE && dts <= pts && dts >= pts - span)) return 0;
    if (dts == AV_NOPTS_VALUE) return 0;
    // Places the first decode time `pending` ticks before its picture, `pending` being the spread
    // of the pictures sent so far. With pts 0, dts 50000, pending 40 and span 6000 the shift is
    // -50040, and the decode time becomes -40.
    return (pts - pending) - dts;
}

// Empty without a video input; otherwise a line such as "libx264 preset medium, 8000000 bit/s,
// high, yuv420p, keyint 60", where the last part appears only if an interval was set.
std::string MovieWriter::videoDescription() const {
    const State& s = *state_;
    if (s.video < 0) return {};
    const VideoEncoding& e = s.videoEncoding;
    const bool hevc = e.codec == VideoCodec::hevc;
    return std::string(hevc ? "libx265" : "libx264") + " preset " + e.preset + ", " + std::to_string(e.bitRate) +
           " bit/s, " + (hevc ? "main10, yuv420p10le" : "high, yuv420p") +
           (e.keyFrameInterval > 0 ? ", keyint " + std::to_string(e.keyFrameInterval) : "");
}

}  // namespace kelmo
