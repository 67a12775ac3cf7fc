/*
 * Probes a movie or sound file through FFmpeg and keeps what it found in a State that copies of
 * the MediaAsset share. Both ways of opening check for a stop, open one MediaFile, probe it
 * through a temporary Demuxer, turn its streams into tracks with describe, and settle the duration
 * last. Sounds differ in that their packets may be read to the end to measure the length. After
 * opening, the keyframe lists are the one part of the State that still changes; they are filled in
 * on demand under a lock, through a new Demuxer on the same file.
 */
#include "platform/media/MediaAsset.h"

#include "platform/core/Problem.h"
#include "platform/media/FFmpegSupport.h"
#include "platform/media/KeyframeIndex.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/QuickTimeMetadata.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/intreadwrite.h>
}

#include <cmath>
#include <map>
#include <mutex>

namespace kelmo {

// Filled in while opening, then held through a pointer to const, so the accessors read it from
// several threads without locking.
struct MediaAsset::State {
    std::shared_ptr<const MediaFile> file;
    MediaTime duration;
    // A sound opened outside the movie demuxer keeps its audio streams alone, so a track's place
    // in this vector can differ from its `index`, which is the FFmpeg stream number.
    std::vector<MediaTrack> tracks;
    std::vector<MetadataItem> metadata;
    // Keyframe presentation times by track index, found when first asked for.
    mutable std::mutex keyframeLock;
    // Mutable because keyframeTimes fills it through a const State; touch it only with
    // keyframeLock held. Entries are never erased, since callers hold references to the vectors.
    mutable std::map<int, std::vector<MediaTime>> keyframes;
};

namespace {

using namespace media;

// Reads the tag from its lowest byte up, the order MKTAG packs it in: 0x31637661 gives 0x61, 0x76,
// 0x63, 0x31, which is "avc1". A zero byte ends the text, so a tag of 0 gives an empty string.
std::string codeText(std::uint32_t tag) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char ch = static_cast<char>((tag >> (8 * i)) & 0xFF);
        if (ch == 0) break;
        s += ch;
    }
    return s;
}

// Cover art arrives as a video stream with the attached-picture flag. Sorting it under `other`
// keeps it out of firstVideoTrack and out of the check that a movie has playable video.
MediaKind kindOf(const AVStream* stream) {
    const AVCodecParameters* par = stream->codecpar;
    switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? MediaKind::other : MediaKind::video;
        case AVMEDIA_TYPE_AUDIO: return MediaKind::audio;
        case AVMEDIA_TYPE_SUBTITLE: return MediaKind::text;
        case AVMEDIA_TYPE_DATA:
            return par->codec_tag == MKTAG('t', 'm', 'c', 'd') ? MediaKind::timecode : MediaKind::metadata;
        default: return MediaKind::other;
    }
}

TrackTransform displayTransform(const AVStream* stream) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return {};
    // [a b u; c d v; tx ty w] in 16.16 fixed point, as the track header stores it.
    auto fixed = [](std::int32_t v) { return static_cast<double>(v) / 65536.0; };
    // Entries 2, 5 and 8 (u, v, w) are left out because an affine transform has no use for them. A
    // quarter turn stored as 0, 65536, -65536, 0 comes out as 0, 1, -1, 0.
    return {fixed(matrix[0]), fixed(matrix[1]), fixed(matrix[3]),
            fixed(matrix[4]), fixed(matrix[6]), fixed(matrix[7])};
}

// Run both before and after probing: the container may state a size at once, while probing can
// fill in or change one.
void checkPictureLimits(const AVFormatContext* format, const std::string& name) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* par = format->streams[i]->codecpar;
        // A size of 0 by 0 means none is known yet, so it is passed over; a stream with a single
        // zero side still goes through the limit check.
        if (par->codec_type != AVMEDIA_TYPE_VIDEO || (par->width == 0 && par->height == 0)) continue;
        if (!pictureWithinLimits(par->width, par->height)) throw Problem(MediaErrors::tooLarge(name));
    }
}

// The samples a packet's skip-samples side data tells the decoder to leave out: an
// encoder's delay at the start and its padding at the end.
std::int64_t droppedSamples(const AVPacket* packet) {
    std::size_t size = 0;
    const std::uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    // The two counts are little-endian 32-bit numbers in the first 8 bytes, so anything shorter
    // holds no complete pair and counts as nothing dropped.
    if (!skip || size < 8) return 0;
    // Widened before adding, so two large counts cannot wrap. A delay of 1105 and a padding of 576
    // give 1681.
    return std::int64_t(AV_RL32(skip)) + std::int64_t(AV_RL32(skip + 4));
}

// A video track whose first sample lies beyond the end of the file (a header
// without its media data) cannot show anything.
bool firstSampleInFile(AVStream* stream, std::uint64_t fileSize) {
    if (avformat_index_get_entries_count(stream) <= 0) return true;  // an empty track
    const AVIndexEntry* first = avformat_index_get_entry(stream, 0);
    if (!first) return true;
    // A sample that ends exactly at the end of the file passes: position 900 with size 100 fits a
    // file of 1000 bytes but not one of 999. The sign is tested first because a negative position
    // would turn huge when cast to unsigned.
    return first->pos >= 0 && static_cast<std::uint64_t>(first->pos) + static_cast<std::uint64_t>(first->size) <= fileSize;
}

// The shortest time between two successive samples of the track's index.
MediaTime minimumSampleDuration(AVStream* stream) {
    const int count = avformat_index_get_entries_count(stream);
    std::int64_t shortest = 0;
    for (int i = 1; i < count; ++i) {
        const AVIndexEntry* before = avformat_index_get_entry(stream, i - 1);
        const AVIndexEntry* after = avformat_index_get_entry(stream, i);
        if (!before || !after) break;
        const std::int64_t step = after->timestamp - before->timestamp;
        // Equal or backward timestamps are ignored, so 0 can stand for "none found yet".
        // Timestamps 0, 1001, 2002, 2502 give 500; an index with fewer than two entries gives an
        // invalid time.
        if (step > 0 && (shortest == 0 || step < shortest)) shortest = step;
    }
    return shortest > 0 ? mediaTime(shortest, stream->time_base) : MediaTime::invalid();
}

// Translates one probed stream into a MediaTrack, so it relies on avformat_find_stream_info having
// run. A start or duration the stream does not state becomes zero, and the picture or sound fields
// are set just for tracks of that kind.
MediaTrack describe(AVStream* stream, int index, const QuickTimeMetadata& metadata) {
    const AVCodecParameters* par = stream->codecpar;
    MediaTrack track;
    track.index = index;
    track.trackID = static_cast<std::uint32_t>(stream->id);
    track.kind = kindOf(stream);
    track.codec = avcodec_get_name(par->codec_id);
    track.codecTag = codeText(par->codec_tag);
    if (const AVDictionaryEntry* handler = av_dict_get(stream->metadata, "handler_name", nullptr, 0))
        track.handlerName = handler->value;
    const MediaTime start =
        stream->start_time != AV_NOPTS_VALUE ? mediaTime(stream->start_time, stream->time_base) : MediaTime::zero();
    const MediaTime duration =
        stream->duration != AV_NOPTS_VALUE ? mediaTime(stream->duration, stream->time_base) : MediaTime::zero();
    track.timeRange = {start, duration};
    track.sampleCount = stream->nb_frames;

    if (track.kind == MediaKind::video) {
        const AVRational rate = stream->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0) track.nominalFrameRate = static_cast<float>(av_q2d(rate));
        track.minFrameDuration = minimumSampleDuration(stream);
        track.pixelWidth = par->width;
        track.pixelHeight = par->height;
        double width = par->width;
        // The stream's own aspect ratio wins over the codec's when it is set.
        const AVRational aspect = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                                       : par->sample_aspect_ratio;
        // Non-square pixels stretch the width and leave the height alone: 1440 by 1080 at 4:3 gets
        // a natural size of 1920 by 1080, while pixelWidth stays 1440.
        if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) width = width * aspect.num / aspect.den;
        track.naturalSize = {width, static_cast<double>(par->height)};
        track.preferredTransform = displayTransform(stream);
        track.colors = colorTags(par->color_primaries, par->color_trc, par->color_space, par->color_range);
        // The descriptor is null when probing found no pixel format, and the bit depth then keeps
        // its default. The YUVJ formats imply full range by themselves, but a range the stream
        // states is not overridden.
        if (const AVPixFmtDescriptor* pixel = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
            track.bitDepth = pixel->comp[0].depth;
            if (track.colors.range == ColorRange::unspecified &&
                (par->format == AV_PIX_FMT_YUVJ420P || par->format == AV_PIX_FMT_YUVJ422P ||
                 par->format == AV_PIX_FMT_YUVJ444P || par->format == AV_PIX_FMT_YUVJ440P))
                track.colors.range = ColorRange::full;
        }
    } else if (track.kind == MediaKind::audio) {
        track.sampleRate = par->sample_rate;
        track.channels = par->ch_layout.nb_channels;
    }
    // Matched by the container's track ID, not by the stream index.
    if (auto found = metadata.tracks.find(track.trackID); found != metadata.tracks.end()) track.metadata = found->second;
    return track;
}

}  // namespace

MediaAsset MediaAsset::open(const Url& url, const MediaReadOptions& options) {
    return openQuickTime(url, options, false);
}

// Shared by open and openSound; `sound` changes the kind the file is opened as, and with it the
// failure sentences. The order matters: external references and oversized pictures are refused
// before probing, because probing may open decoders.
MediaAsset MediaAsset::openQuickTime(const Url& url, const MediaReadOptions& options, bool sound) {
    auto stop = std::make_shared<MediaStop>(options);
    const std::string name = url.lastPathComponent();
    stop->throwIfStopped(name);
    auto file = MediaFile::open(url, "mov", sound ? MediaFile::Kind::sound : MediaFile::Kind::movie);
    Demuxer demuxer(file, stop);
    AVFormatContext* format = demuxer.context();

    // Media kept in another file or at a location is never fetched: such a movie
    // is refused before anything is decoded, like one of oversized pictures. The
    // decoders that probing opens carry the same pixel limit.
    const QuickTimeMetadata metadata = readQuickTimeMetadata(
        [&](std::uint64_t offset, void* into, std::size_t size) {
            // A short read counts as a failure, so the metadata reader never works on a partly
            // filled buffer.
            return file->readAt(offset, into, size) == static_cast<long long>(size);
        },
        file->size());
    if (metadata.externalData) throw Problem(file->unreadable());
    checkPictureLimits(format, name);
    // FFmpeg expects one dictionary for each stream that exists when probing starts, so the array
    // is sized from nb_streams here.
    std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
    for (auto& o : probeOptions) o = decoderOptions(1);
    const int probed = avformat_find_stream_info(format, probeOptions.data());
    // FFmpeg leaves unused options in the dictionaries, which stay ours to free. Doing so before
    // looking at the result keeps the failure path from leaking them.
    for (auto& o : probeOptions) av_dict_free(&o);
    if (probed < 0) demuxer.fail(false);
    stop->throwIfStopped(name);
    checkPictureLimits(format, name);

    auto state = std::make_shared<State>();
    state->file = file;
    state->metadata = metadata.movie;
    bool anyVideo = false, anyPlayableVideo = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        MediaTrack track = describe(stream, static_cast<int>(i), metadata);
        if (track.kind == MediaKind::video) {
            anyVideo = true;
            if (firstSampleInFile(stream, file->size())) anyPlayableVideo = true;
        }
        state->tracks.push_back(std::move(track));
    }
    // One video track with its first sample inside the file is enough, and a movie without video
    // is not refused here.
    if (anyVideo && !anyPlayableVideo) throw Problem(file->unreadable());
    if (state->tracks.empty()) throw Problem(file->unreadable());

    // AV_TIME_BASE is a million units a second, so 2500000 is 2.5 seconds. Without a stated
    // duration the latest track end is used.
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
        state->duration = MediaTime(format->duration, AV_TIME_BASE);
    } else {
        MediaTime longest = MediaTime::zero();
        for (const auto& t : state->tracks)
            if (t.timeRange.end() > longest) longest = t.timeRange.end();
        state->duration = longest;
    }
    return MediaAsset(std::move(state));
}

// Expects the extension without its dot. Lower-casing covers ASCII letters alone, so the result
// does not depend on the locale: "WAVE" gives "wav".
std::optional<std::string> MediaAsset::soundDemuxer(const std::string& extension) {
    std::string e;
    for (char c : extension) e += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (e == "mp3") return "mp3";
    if (e == "aac") return "aac";
    if (e == "wav" || e == "wave") return "wav";
    if (e == "aiff" || e == "aif" || e == "aifc") return "aiff";
    if (e == "flac") return "flac";
    if (e == "caf") return "caf";
    if (e == "m4a" || e == "mp4" || e == "mov" || e == "m4v") return "mov";
    return std::nullopt;
}

// The extension picks the demuxer before the file is touched, so an unknown one fails without any
// disk access. The "mov" kinds go to openQuickTime and skip the packet counting below.
MediaAsset MediaAsset::openSound(const Url& url, const MediaReadOptions& options) {
    const std::string name = url.lastPathComponent();
    const std::optional<std::string> demuxerName = soundDemuxer(url.pathExtension());
    if (!demuxerName) throw Problem(MediaErrors::soundUndecodable(name));
    if (*demuxerName == "mov") return openQuickTime(url, options, true);

    auto stop = std::make_shared<MediaStop>(options);
    stop->throwIfStopped(name);
    auto file = MediaFile::open(url, *demuxerName, MediaFile::Kind::sound);
    Demuxer demuxer(file, stop);
    AVFormatContext* format = demuxer.context();
    std::vector<AVDictionary*> probeOptions(format->nb_streams, nullptr);
    for (auto& o : probeOptions) o = decoderOptions(1);
    const int probed = avformat_find_stream_info(format, probeOptions.data());
    for (auto& o : probeOptions) av_dict_free(&o);
    if (probed < 0) demuxer.fail(false);
    stop->throwIfStopped(name);

    auto state = std::make_shared<State>();
    state->file = file;
    const QuickTimeMetadata none;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        MediaTrack track = describe(format->streams[i], static_cast<int>(i), none);
        // Set before the track is moved into the list, and in the stream's own time base.
        track.priming = mediaTime(unstatedPriming(*demuxerName, format->streams[i]), format->streams[i]->time_base);
        if (track.kind == MediaKind::audio) state->tracks.push_back(std::move(track));
    }
    if (state->tracks.empty()) throw Problem(MediaErrors::noAudioTrack(name));

    // An encoder's delay and padding (an MP3's LAME tag) are stated on the packets
    // that hold them, as samples the decoder drops; the stream's start past 0 tells
    // that there are some.
    bool delayed = false;
    for (const MediaTrack& track : state->tracks) {
        const AVStream* stream = format->streams[track.index];
        if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0) delayed = true;
    }
    if (format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || format->duration == AV_NOPTS_VALUE ||
        delayed) {
        // A duration guessed from the bit rate is not exact enough to check in and out
        // points against, and one that counts a delay the decoder drops is longer than
        // the sound: the packets are counted once instead.
        std::vector<std::int64_t> ends(format->nb_streams, 0);
        std::vector<std::int64_t> dropped(format->nb_streams, 0);  // samples the decoder leaves out
        // A bare ADTS stream's packets carry no times when read again, so the count
        // also notes where every 16th packet begins, for readers to resume there.
        const bool untimed = *demuxerName == "aac";
        std::vector<std::vector<ByteSeekPoint>> points(format->nb_streams);
        std::vector<std::int64_t> packets(format->nb_streams, 0);
        AVPacket* packet = av_packet_alloc();
        if (!packet) throw std::bad_alloc();
        // Packets that probing already read are buffered and handed out again, so the count starts
        // at the beginning. The loop ends at any negative result, so stop is asked again
        // afterwards: a cancelled read would otherwise pass for the end of the file.
        while (av_read_frame(format, packet) >= 0) {
            const auto index = static_cast<std::size_t>(packet->stream_index);
            // A packet without a time is taken to start where the previous one of its stream
            // ended: durations of 1024 give starts of 0, 1024 and 2048.
            const std::int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : ends[index];
            // Packets 0, 16, 32 and so on are noted. The counter moves just for untimed packets
            // with a known position.
            if (untimed && packet->pos >= 0 && packets[index]++ % 16 == 0)
                points[index].push_back({mediaTime(start, format->streams[index]->time_base), packet->pos});
            // Taking the larger value keeps an out-of-order packet from shortening the sound.
            if (packet->duration > 0) ends[index] = std::max(ends[index], start + packet->duration);
            dropped[index] += droppedSamples(packet);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        stop->throwIfStopped(name);
        MediaTime longest = MediaTime::zero();
        for (MediaTrack& track : state->tracks) {
            const AVStream* stream = format->streams[track.index];
            // Priming the reader leaves out, and the delay and padding the decoder drops,
            // are no part of the sound's length.
            const std::int64_t counted = ends[static_cast<std::size_t>(track.index)];
            // Dropped samples are rescaled to the stream's time base before being subtracted: at
            // 44100 Hz and a base of 1/14112000 a sample is 320 units, so 1681 samples are 537920.
            // The guard avoids a rate of zero.
            const std::int64_t priming =
                unstatedPriming(*demuxerName, stream) +
                (stream->codecpar->sample_rate > 0
                     ? av_rescale_q(dropped[static_cast<std::size_t>(track.index)],
                                    AVRational{1, stream->codecpar->sample_rate}, stream->time_base)
                     : 0);
            // Clamped so that leaving out more than was counted gives an empty sound, not a
            // negative length.
            const MediaTime end = mediaTime(std::max<std::int64_t>(counted - priming, 0), stream->time_base);
            if (untimed)
                track.seekPoints = std::make_shared<const std::vector<ByteSeekPoint>>(
                    std::move(points[static_cast<std::size_t>(track.index)]));
            track.timeRange = {MediaTime::zero(), end};
            if (end > longest) longest = end;
        }
        state->duration = longest;
    } else {
        // The condition above sends an unstated duration to the counting branch, so this value is
        // known to be set.
        state->duration = MediaTime(format->duration, AV_TIME_BASE);
    }
    return MediaAsset(std::move(state));
}

MediaAsset::MediaAsset(std::shared_ptr<const State> state) : state_(std::move(state)) {}

const Url& MediaAsset::url() const { return state_->file->url(); }
const std::string& MediaAsset::name() const { return state_->file->name(); }
MediaTime MediaAsset::duration() const { return state_->duration; }
const std::vector<MediaTrack>& MediaAsset::tracks() const { return state_->tracks; }
const std::vector<MetadataItem>& MediaAsset::metadata() const { return state_->metadata; }
const std::shared_ptr<const MediaFile>& MediaAsset::file() const { return state_->file; }

// The track must come from this asset, since its index is the key. The result is stored last, so a
// search that throws stores nothing and a later call tries again. The reference stays valid as
// long as a copy of the asset lives.
const std::vector<MediaTime>& MediaAsset::keyframeTimes(const MediaTrack& track, const MediaReadOptions& options) const {
    const State& s = *state_;
    // Held through the whole search, so a second thread asking meanwhile waits and then finds the
    // stored list instead of reading the file again.
    std::lock_guard lock(s.keyframeLock);
    if (auto found = s.keyframes.find(track.index); found != s.keyframes.end()) return found->second;
    std::vector<MediaTime> times;
    if (track.kind == MediaKind::video && track.index >= 0 && static_cast<std::size_t>(track.index) < s.tracks.size()) {
        auto stop = std::make_shared<MediaStop>(options);
        stop->throwIfStopped(name());
        Demuxer demuxer(s.file, stop);
        if (static_cast<unsigned>(track.index) < demuxer.context()->nb_streams)
            times = keyframePresentationTimes(demuxer, track.index, name());
    }
    return s.keyframes.emplace(track.index, std::move(times)).first->second;
}

// The pointers lead into the shared State and must not outlive the last copy of the asset.
std::vector<const MediaTrack*> MediaAsset::tracks(MediaKind kind) const {
    std::vector<const MediaTrack*> out;
    for (const auto& t : state_->tracks)
        if (t.kind == kind) out.push_back(&t);
    return out;
}

const MediaTrack* MediaAsset::firstVideoTrack() const {
    for (const auto& t : state_->tracks)
        if (t.kind == MediaKind::video) return &t;
    return nullptr;
}

}  // namespace kelmo
