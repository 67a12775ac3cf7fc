#pragma once
// A movie file opened for reading: probed once (duration, tracks, metadata), then
// shared read-only by any number of frame readers on any threads. Opening is safe
// against outside input: only a local regular file, only the QuickTime / MPEG-4
// demuxer, no data references to other files or locations, no protocol but the
// file itself, and pictures of at most 65,535 pixels a side and 256,000,000 pixels.
// A playlist, a concat list or a reference movie renamed .mov is refused as
// unreadable.
#include "platform/core/Url.h"
#include "platform/media/MediaReadOptions.h"
#include "platform/media/MediaTime.h"
#include "platform/media/MediaTrack.h"
#include "platform/media/MetadataItem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class MediaFile;

class MediaAsset {
public:
    // Opens and probes the clip. Throws Problem with the unreadable or too-large
    // sentence, Cancelled when the token is cancelled, Problem with the timed-out
    // sentence past the deadline. Blocks on disk reads.
    static MediaAsset open(const Url& url, const MediaReadOptions& options = {});
    // Opens a sound file of one of the sound kinds the same safe way, with only its
    // kind's demuxer (MP3, ADTS AAC, WAV, AIFF, FLAC, CAF; the movie demuxer for
    // m4a, mp4, mov and m4v), so a playlist or a text file given such a name is
    // refused. Its failures, and those of the readers made from it, carry the sound
    // sentences: a file that cannot be had at all (missing, no access, empty, not a
    // regular file), data that is not a sound or does not decode, a file without
    // audio (one of the sound kinds with no audio stream). Where the container states no exact duration (an MP3
    // without an index, ADTS AAC) the packets are counted once.
    static MediaAsset openSound(const Url& url, const MediaReadOptions& options = {});
    // The demuxer openSound uses for a file extension (any case), or none.
    static std::optional<std::string> soundDemuxer(const std::string& extension);

    const Url& url() const;
    // The file name, for messages.
    const std::string& name() const;
    // The movie's duration (its header's, in microseconds).
    MediaTime duration() const;

    const std::vector<MediaTrack>& tracks() const;
    std::vector<const MediaTrack*> tracks(MediaKind kind) const;
    // The first video track, or null.
    const MediaTrack* firstVideoTrack() const;

    // The presentation times of a video track's keyframes, ascending: a read that
    // starts at one of them decodes nothing before it. Found on first asking for the
    // track (each keyframe's packet is read, none decoded) and kept with the asset;
    // empty for a track that is not video. Throws Cancelled or the timed-out Problem.
    const std::vector<MediaTime>& keyframeTimes(const MediaTrack& track, const MediaReadOptions& options = {}) const;

    // The movie-level metadata items (the movie box's and its user data's).
    const std::vector<MetadataItem>& metadata() const;

    // The opened file, shared with the readers made from this asset.
    const std::shared_ptr<const MediaFile>& file() const;

private:
    struct State;
    explicit MediaAsset(std::shared_ptr<const State> state);
    // A QuickTime / MPEG-4 file, opened as a movie or as a sound.
    static MediaAsset openQuickTime(const Url& url, const MediaReadOptions& options, bool sound);
    std::shared_ptr<const State> state_;
};

}  // namespace kelmo
