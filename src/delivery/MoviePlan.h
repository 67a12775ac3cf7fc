#pragma once
// The first stage of a movie export: what the opened clip gives and what the movie
// will be. The clip's video track (the first; others are ignored) and audio tracks,
// its display size (the natural size turned by the track's transform, which must be
// quarter turns and mirrors), the frame timing, the part of the clip to export, the
// size of every written frame and the container. Every refusal happens here, before
// anything is written.
#include "delivery/ExportRequest.h"
#include "platform/media/MediaAsset.h"
#include "records/ClipRange.h"
#include "records/Frame.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::Engine {

inline constexpr const char* kMovieUnreadableMessage = "The movie could not be opened. Check your file access.";
inline constexpr const char* kMissingVideoMessage = "Missing or unreadable video track.";
inline constexpr const char* kTrimOutsideMessage = "The trim is outside this clip. Check its start and end points.";
inline constexpr const char* kKeepOneFrameMessage = "Keep at least one frame when trimming.";
inline constexpr const char* kOrientationMessage = "The movie\u2019s orientation or display size isn\u2019t supported.";
// "This crop is too narrow for " + codec + ". Choose a wider crop or larger size."
std::string cropTooNarrowMessage(std::string_view codecName);

struct MoviePlan {
    bool mp4 = false;
    std::string codecName;  // "H.264" or "HEVC", for messages
    const MediaTrack* video = nullptr;
    std::vector<const MediaTrack*> audio;  // in the clip's order
    MediaSize displaySize;
    TrackTransform transform;
    float nominalFrameRate = 0;
    bool frameRateUsable = false;
    double frameDuration = 1.0 / 30;  // seconds
    int timescale = 600;              // the video track's own
    bool trimmed = false;
    MediaTimeRange range;  // the source time exported
    // Where the range's pictures end: the range's end, or the end of the video track
    // when the picture stops sooner and only the sound runs on.
    MediaTime pictureEnd;
    int width = 0;         // of every written frame, even
    int height = 0;
    bool temporal = false;
    // The frame rate the encoder is told: the nominal rate when usable, else 30.
    double expectedFrameRate() const { return frameRateUsable ? double(nominalFrameRate) : 30.0; }
};

// The part of a clip of `duration` to export: the whole clip without a trim, else the
// trim (its end cut to the clip's end) as 600,000-tick times. Throws Problem with
// kTrimOutsideMessage or kKeepOneFrameMessage.
MediaTimeRange exportRange(const std::optional<ClipRange>& trim, const MediaTime& duration, double frameDuration);

// Works the plan out for exporting `item` from `asset` into a file with `extension`
// ("mp4" in any case for MP4, anything else for MOV). Throws Problem with the
// sentences above.
MoviePlan planMovie(const Frame& item, const MediaAsset& asset, std::string_view extension, LongEdge longEdge);

}  // namespace kelmo::Engine
