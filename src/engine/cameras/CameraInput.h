#pragma once
// Camera log footage as a graded starting point. Preparation gives every untouched
// clip of a batch whose recording profile is detected that profile's built-in
// conversion to Rec.709; the log exposure suggestion measures a clip's frames through
// its profile and proposes the offset, in stops, for the grade's logExposure.
//
// Neither operation holds state; both may run on any thread.
#include "records/CameraProfile.h"
#include "records/Frame.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_set>
#include <vector>

namespace kelmo::CameraInput {

// ---- Preparation ------------------------------------------------------------------

struct Prepared {
    // The frames passed in, in their order, with the detected profiles and
    // conversions applied.
    std::vector<Frame> frames;
    // The url of every frame whose conversion this preparation set, each once.
    std::unordered_set<Url> converted;

    friend bool operator==(const Prepared&, const Prepared&) = default;
};

// Clip files read at the same time, at most.
inline constexpr std::size_t kMaxConcurrentDetections = 4;

// Names the profile a clip was recorded in, or none. Runs on a thread of its own,
// up to kMaxConcurrentDetections at once; must honour the token by returning early.
using Detector = std::function<std::optional<CameraProfile>(const Url& clip, const CancellationToken& cancel)>;

// The program's detector: the clip's facts read through the media layer, then the
// metadata detection. None when the clip cannot be opened, or the token is cancelled.
// Never throws; blocks on disk reads.
std::optional<CameraProfile> detectProfile(const Url& clip, const CancellationToken& cancel = CancellationToken::none());

// A frame preparation may convert: a clip ("mov", "mp4", "m4v" in any case) whose
// shown grade is a new grade apart from its crop, masks and noise reduction, which
// do not count as grading here. A clip with any look, adjustment, contrast, camera,
// log exposure or bypass is left alone.
bool isCandidate(const Frame& frame);

// With `convert` set, detects the profile of every candidate (a frame that already
// carries a detectedCamera keeps it without its file being read) and, for each
// detected one, records the profile as detectedCamera and sets the grade's camera
// to the profile's conversion title; nothing else of the frame changes, logExposure
// stays absent. Without `convert`, or with no candidate, nothing is read and the
// frames come back unchanged with an empty `converted`.
//
// Blocks until every detection is in. Throws Cancelled when `cancel` is cancelled
// (the detections still running are cancelled and awaited first); the caller's
// frames are never changed. `detect` is the program's detector unless a test
// passes its own.
Prepared prepare(const std::vector<Frame>& frames, bool convert,
                 const CancellationToken& cancel = CancellationToken::none(), const Detector& detect = detectProfile);

// ---- Log exposure suggestion --------------------------------------------------------

// Frames are measured with their long edge at most this many pixels.
inline constexpr double kMeasureLongEdge = 96;
// Levels inside this band need no change; others are moved to the nearer bound.
inline constexpr double kBrightestLevel = -1.75;
inline constexpr double kDarkestLevel = -3.2;
// The suggestion's range, in stops, and its step.
inline constexpr double kLowestSuggestion = -5.5;
inline constexpr double kHighestSuggestion = 2;

// The offset in stops for the logExposure of a clip in `profile`, from decoded frames
// of it (pictures in the working space that remember the clip's colour space): a
// multiple of 0.5 from −5.5 to +2, and 0 when nothing could be measured or the
// footage needs no change. Renders synchronously; never fails.
double suggestedLogExposure(const std::vector<pixel::Image>& frames, CameraProfile profile);

// The steps of the suggestion, for callers that measure frames one by one.
//
// The colour space a frame's code values are read in: its own, unless it has none or
// is the working space, in which case Rec.709 (sRGB for Apple Log and Apple Log 2).
pixel::ColorSpace measurementSpace(const pixel::Image& frame, CameraProfile profile);
// The frame as measured: fitted to kMeasureLongEdge with high-quality downsampling
// (unchanged when smaller). None when its extent is empty or infinite, or is under a
// pixel after fitting.
std::optional<pixel::Image> measuredPicture(const pixel::Image& frame);
// One frame's level: 0.62 × log2 of its 55th-percentile and 0.38 × log2 of its
// 78th-percentile linear Rec.709 luminance (each at least 0.001), over the opaque
// pixels whose code values decode to a finite luminance. None when no pixel counted.
std::optional<double> frameLevel(const pixel::Image& frame, CameraProfile profile);
// The suggestion for a set of frame levels: the (upper) median moved into the band,
// clamped and rounded to the nearest 0.5 with halves away from zero; 0 for none.
double logExposureForLevels(std::vector<double> levels);

}  // namespace kelmo::CameraInput
