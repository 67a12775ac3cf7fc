#pragma once
// What probing tells about one track of a movie.
#include "platform/media/ColorTags.h"
#include "platform/media/MediaTime.h"
#include "platform/media/MetadataItem.h"
#include "platform/media/TrackTransform.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

enum class MediaKind { video, audio, metadata, timecode, text, other };

// A place to resume reading a stream whose packets carry no times: the packet at this
// byte offset begins at this time (counted from the stream's first packet).
struct ByteSeekPoint {
    MediaTime time;
    std::int64_t offset = 0;
};

struct MediaTrack {
    int index = 0;               // position among the asset's tracks
    std::uint32_t trackID = 0;   // the file's track number
    MediaKind kind = MediaKind::other;
    std::string codec;           // decoder name: "h264", "hevc", "prores", "aac", ...
    std::string codecTag;        // the sample description's four-character code: "avc1", "hvc1", ...
    std::string handlerName;
    MediaTimeRange timeRange;    // in the track's own timescale
    std::int64_t sampleCount = 0;

    // Video. The nominal frame rate is what the file states on average (samples ÷
    // duration), kept in single precision like the platform; 0 when unknown.
    float nominalFrameRate = 0;
    // The shortest step between successive samples of the index; invalid for a
    // track of fewer than two samples.
    MediaTime minFrameDuration;
    MediaSize naturalSize;       // the coded size with the pixel aspect applied
    int pixelWidth = 0;          // coded picture size
    int pixelHeight = 0;
    TrackTransform preferredTransform;
    ColorTags colors;
    int bitDepth = 0;            // per component; 0 when unknown
    // The format description's log transfer function. FFmpeg does not expose the
    // sample description extension that carries it, so this reader leaves it
    // unset; the camera detection then relies on the metadata and XML evidence.
    std::optional<std::string> logTransferFunction;

    // Audio.
    int sampleRate = 0;
    int channels = 0;
    // Encoder delay the file does not state and the reader leaves out before time 0
    // (a bare ADTS AAC stream's priming frame); zero for every other track.
    MediaTime priming = MediaTime::zero();
    // For such an untimed stream, points to resume reading at, ascending, counted
    // once when the file is opened; none for every other track.
    std::shared_ptr<const std::vector<ByteSeekPoint>> seekPoints;

    std::vector<MetadataItem> metadata;

    // The earlier of `end` and the end of the track's samples, where probing found
    // it: a clip's picture may stop before its sound does (a screen recording, an
    // edited clip), and nothing of it is missing then.
    MediaTime endWithin(const MediaTime& end) const {
        const MediaTime own = timeRange.end();
        return timeRange.isValid() && timeRange.duration > MediaTime::zero() && own.isNumeric() && own < end ? own
                                                                                                          : end;
    }

    // The natural size turned by the preferred transform.
    MediaSize displaySize() const { return preferredTransform.displaySize(naturalSize); }
    // 1 ÷ nominal frame rate (widened to double first), or 1/30 s when the rate is
    // not a finite number above 0.
    double frameDurationSeconds() const {
        return std::isfinite(nominalFrameRate) && nominalFrameRate > 0 ? 1.0 / double(nominalFrameRate) : 1.0 / 30.0;
    }
};

}  // namespace kelmo
