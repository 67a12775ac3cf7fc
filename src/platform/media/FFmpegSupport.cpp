/*
 * Connects an opened media file to FFmpeg and converts FFmpeg's colour codes and timestamps into
 * the program's types. The Demuxer hands FFmpeg callbacks bound to itself; FFmpeg then pulls bytes
 * through readPacket and moves with seek, both working on the one position_. MediaStop is asked
 * before each read and again by the interrupt callback, which lets a cancel or deadline break off
 * a long call. FFmpeg then reports only an error code, so fail and the constructor ask MediaStop
 * again to tell a stop from a bad file.
 */
#include "platform/media/FFmpegSupport.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaErrors.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <cstring>
#include <mutex>

namespace kelmo::media {

// The sides are tested first, which keeps the product far from overflow. Both limits matter:
// 65535×65535 passes the side test but has over four billion pixels, while 20000×12800 is exactly
// 256,000,000 and is accepted.
bool pictureWithinLimits(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

MediaStop::MediaStop(const MediaReadOptions& options)
    : token_(options.cancellation),
      deadline_(options.deadline),
      clock_(options.clock ? options.clock : &Clock::system()) {}

// Cancellation is tested before the deadline, so it wins when both apply. Reaching the deadline
// exactly already counts as timed out, and without a deadline the clock is not read.
MediaStop::Reason MediaStop::check() const {
    if (cancelled_.load(std::memory_order_relaxed) || token_.isCancelled()) return Reason::cancelled;
    if (deadline_ && clock_->now() >= *deadline_) return Reason::timedOut;
    return Reason::none;
}

void MediaStop::throwIfStopped(const std::string& name) const {
    switch (check()) {
        case Reason::cancelled: throw Cancelled{};
        case Reason::timedOut: throw Problem(MediaErrors::timedOut(name));
        case Reason::none: break;
    }
}

// The log level is global to FFmpeg, and call_once lets several threads open demuxers at the same
// time.
void quietLibraryLog() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

namespace {

constexpr int kIOBufferSize = 1 << 16;

// Nested opens (data references, external tracks) are never allowed.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

// A constructor that throws never runs its destructor, so the failure paths here release what was
// allocated before them.
Demuxer::Demuxer(std::shared_ptr<const MediaFile> file, std::shared_ptr<MediaStop> stop)
    : file_(std::move(file)), stop_(std::move(stop)) {
    quietLibraryLog();
    const std::string& name = file_->name();
    // The buffer must come from av_malloc, because FFmpeg may free it and put another in its
    // place.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIOBufferSize));
    if (!buffer) throw std::bad_alloc();
    // FFmpeg keeps this pointer for its callbacks, so the object must stay at one address; the
    // deleted copy operations see to that. The 0 makes the context read-only.
    io_ = avio_alloc_context(buffer, kIOBufferSize, 0, this, &Demuxer::readPacket, nullptr, &Demuxer::seek);
    if (!io_) {
        av_free(buffer);
        throw std::bad_alloc();
    }
    io_->seekable = AVIO_SEEKABLE_NORMAL;

    format_ = avformat_alloc_context();
    if (!format_) {
        avio_context_free(&io_);
        throw std::bad_alloc();
    }
    format_->pb = io_;
    // With this flag FFmpeg leaves pb alone when it closes the format context, so freeing the I/O
    // stays our job.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->interrupt_callback = {&Demuxer::interrupted, this};
    format_->io_open = &refuseOpen;

    const AVInputFormat* mov = av_find_input_format(file_->demuxer().c_str());
    AVDictionary* options = nullptr;
    // The whitelists hold FFmpeg to the file protocol and the one chosen demuxer, and the two "0"
    // entries stop a movie from pulling in media by reference. Together with refuseOpen they keep
    // reading within the given file.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", mov ? mov->name : file_->demuxer().c_str(), 0);
    av_dict_set(&options, "enable_drefs", "0", 0);
    av_dict_set(&options, "use_absolute_path", "0", 0);
    const int opened = mov ? avformat_open_input(&format_, nullptr, mov, &options) : AVERROR_DEMUXER_NOT_FOUND;
    // FFmpeg leaves the options it did not recognise in the dictionary, so it is freed whether or
    // not opening succeeded.
    av_dict_free(&options);
    if (opened < 0) {
        // avformat_open_input frees the context on failure; our I/O is ours to free.
        format_ = nullptr;
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        // A cancel or timeout during opening also shows up as a failed open, so it is reported
        // first.
        stop_->throwIfStopped(name);
        throw Problem(file_->unreadable());
    }
}

Demuxer::~Demuxer() {
    // The format context goes first because it still refers to the I/O. The buffer is then freed
    // through io_->buffer, which may no longer be the one first allocated, and avio_context_free
    // does not free it.
    if (format_) avformat_close_input(&format_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

void Demuxer::fail(bool decoding) const {
    stop_->throwIfStopped(file_->name());
    throw Problem(decoding ? file_->undecodable() : file_->unreadable());
}

// FFmpeg expects AVERROR_EOF at the end of the file, not a count of 0. position_ advances by the
// bytes actually read, so a short read simply continues from there next time.
int Demuxer::readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<Demuxer*>(opaque);
    if (self->stop_->check() != MediaStop::Reason::none) return AVERROR_EXIT;
    const long long n = self->file_->readAt(self->position_, buffer, static_cast<std::size_t>(size));
    if (n < 0) return AVERROR(EIO);
    if (n == 0) return AVERROR_EOF;
    self->position_ += static_cast<std::uint64_t>(n);
    return static_cast<int>(n);
}

std::int64_t Demuxer::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Demuxer*>(opaque);
    const auto size = static_cast<std::int64_t>(self->file_->size());
    std::int64_t target;
    // AVSEEK_FORCE is only a hint and is masked off before the comparison. AVSEEK_SIZE asks for
    // the file size and must not move the position.
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return size;
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = static_cast<std::int64_t>(self->position_) + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return AVERROR(EINVAL);
    }
    // Only targets before the start are refused; one beyond the end is accepted and stored.
    if (target < 0) return AVERROR(EINVAL);
    self->position_ = static_cast<std::uint64_t>(target);
    return target;
}

int Demuxer::interrupted(void* opaque) {
    return static_cast<Demuxer*>(opaque)->stop_->check() != MediaStop::Reason::none ? 1 : 0;
}

// The caller owns the returned dictionary and must free it. A thread count of 0 or less becomes 0,
// which lets FFmpeg choose.
AVDictionary* decoderOptions(int threads) {
    AVDictionary* options = nullptr;
    av_dict_set_int(&options, "max_pixels", kMaxPicturePixels, 0);
    av_dict_set_int(&options, "threads", threads > 0 ? threads : 0, 0);
    av_dict_set(&options, "thread_type", "frame+slice", 0);
    return options;
}

// Unknown primaries, matrix or range codes stay unspecified, which lets FrameAccess::make fill
// them from the track's tags.
ColorTags colorTags(AVColorPrimaries primaries, AVColorTransferCharacteristic transfer, AVColorSpace matrix,
                    AVColorRange range) {
    ColorTags tags;
    switch (primaries) {
        case AVCOL_PRI_BT709: tags.primaries = ColorPrimaries::bt709; break;
        case AVCOL_PRI_BT470M: tags.primaries = ColorPrimaries::bt470m; break;
        case AVCOL_PRI_BT470BG: tags.primaries = ColorPrimaries::bt470bg; break;
        case AVCOL_PRI_SMPTE170M:
        case AVCOL_PRI_SMPTE240M: tags.primaries = ColorPrimaries::smpte170m; break;
        case AVCOL_PRI_FILM: tags.primaries = ColorPrimaries::film; break;
        case AVCOL_PRI_BT2020: tags.primaries = ColorPrimaries::bt2020; break;
        case AVCOL_PRI_SMPTE428: tags.primaries = ColorPrimaries::xyz; break;
        case AVCOL_PRI_SMPTE431: tags.primaries = ColorPrimaries::dciP3; break;
        case AVCOL_PRI_SMPTE432: tags.primaries = ColorPrimaries::displayP3; break;
        case AVCOL_PRI_EBU3213: tags.primaries = ColorPrimaries::jedecP22; break;
        default: break;
    }
    switch (transfer) {
        case AVCOL_TRC_BT709:
        case AVCOL_TRC_SMPTE170M:
        case AVCOL_TRC_BT1361_ECG:
        case AVCOL_TRC_IEC61966_2_4: tags.transfer = ColorTransfer::bt709; break;
        case AVCOL_TRC_GAMMA22: tags.transfer = ColorTransfer::gamma22; break;
        case AVCOL_TRC_GAMMA28: tags.transfer = ColorTransfer::gamma28; break;
        case AVCOL_TRC_SMPTE240M: tags.transfer = ColorTransfer::smpte240m; break;
        case AVCOL_TRC_LINEAR: tags.transfer = ColorTransfer::linear; break;
        case AVCOL_TRC_IEC61966_2_1: tags.transfer = ColorTransfer::srgb; break;
        case AVCOL_TRC_BT2020_10: tags.transfer = ColorTransfer::bt2020_10; break;
        case AVCOL_TRC_BT2020_12: tags.transfer = ColorTransfer::bt2020_12; break;
        case AVCOL_TRC_SMPTE2084: tags.transfer = ColorTransfer::pq; break;
        case AVCOL_TRC_SMPTE428: tags.transfer = ColorTransfer::st428; break;
        case AVCOL_TRC_ARIB_STD_B67: tags.transfer = ColorTransfer::hlg; break;
        // These codes say nothing about the curve, so they stay unspecified. A code that names
        // some other curve becomes other instead, which keeps the track's fallback from replacing
        // it.
        case AVCOL_TRC_UNSPECIFIED:
        case AVCOL_TRC_RESERVED0:
        case AVCOL_TRC_RESERVED: break;
        default: tags.transfer = ColorTransfer::other; break;
    }
    switch (matrix) {
        case AVCOL_SPC_RGB: tags.matrix = ColorMatrix::rgb; break;
        case AVCOL_SPC_BT709: tags.matrix = ColorMatrix::bt709; break;
        case AVCOL_SPC_FCC: tags.matrix = ColorMatrix::fcc; break;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: tags.matrix = ColorMatrix::bt601; break;
        case AVCOL_SPC_SMPTE240M: tags.matrix = ColorMatrix::smpte240m; break;
        case AVCOL_SPC_YCGCO: tags.matrix = ColorMatrix::ycgco; break;
        case AVCOL_SPC_BT2020_NCL: tags.matrix = ColorMatrix::bt2020; break;
        case AVCOL_SPC_BT2020_CL: tags.matrix = ColorMatrix::bt2020c; break;
        default: break;
    }
    switch (range) {
        case AVCOL_RANGE_MPEG: tags.range = ColorRange::limited; break;
        case AVCOL_RANGE_JPEG: tags.range = ColorRange::full; break;
        default: break;
    }
    return tags;
}

MediaTime mediaTime(std::int64_t ticks, AVRational timeBase) {
    if (ticks == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0) return MediaTime::invalid();
    // A 1/n base needs no arithmetic. Other bases are rescaled with rounding to the nearest tick:
    // one tick of 1001/30000 becomes 20020 at 600,000 a second.
    if (timeBase.num == 1) return MediaTime(ticks, timeBase.den);
    return MediaTime(av_rescale_q(ticks, timeBase, AVRational{1, MediaTime::kDefaultTimescale}),
                     MediaTime::kDefaultTimescale);
}

std::int64_t ticksFloor(const MediaTime& time, AVRational timeBase) {
    // Positive infinity lies after every tick; the remaining non-numeric times are placed before
    // every tick.
    if (time.isPositiveInfinity()) return INT64_MAX;
    if (!time.isNumeric()) return INT64_MIN;
    // ticks = value · den ÷ (timescale · num), rounded down.
    __extension__ typedef __int128 Wide;
    // The product of a 64-bit value and a time base term can exceed 64 bits, hence the wide type.
    const Wide num = static_cast<Wide>(time.value()) * timeBase.den;
    const Wide den = static_cast<Wide>(time.timescale()) * timeBase.num;
    Wide q = num / den;
    // Division truncates toward zero, so an inexact negative quotient needs one step down. For
    // −1/600 s in a 1/24 base, −24/600 truncates to 0 and becomes −1.
    if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
    if (q > INT64_MAX) return INT64_MAX;
    if (q < INT64_MIN) return INT64_MIN;
    return static_cast<std::int64_t>(q);
}

std::int64_t unstatedPriming(const std::string& demuxer, const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    if (demuxer != "aac" || par->codec_id != AV_CODEC_ID_AAC || par->sample_rate <= 0) return 0;
    switch (par->profile) {
        // An unknown profile is treated like the plain 1,024-sample ones.
        case FF_PROFILE_UNKNOWN:
        case FF_PROFILE_AAC_MAIN:
        case FF_PROFILE_AAC_LOW:
        case FF_PROFILE_AAC_SSR:
        case FF_PROFILE_AAC_LTP: break;
        default: return 0;
    }
    constexpr int kFrameSamples = 1024;
    // The samples are converted into stream ticks: at 44100 Hz with a time base of 1/28224000,
    // 1024 samples are 655360 ticks.
    return av_rescale_q(kFrameSamples, AVRational{1, par->sample_rate}, stream->time_base);
}

}  // namespace kelmo::media
