#pragma once
// Which frames of a clip are measured: fixed fractions of its trimmed range (3, 5
// or 7 by the range's length), a poster fraction for the tile preview, the request
// times and tolerances, and how many distinct frames a full scan should yield.
// Then the sampling itself over a source of pictures, keeping each distinct frame
// once by its actual time.
#include "platform/dispatch/Cancellation.h"
#include "platform/media/MediaTime.h"
#include "platform/pixel/Image.h"
#include "records/ClipRange.h"

#include <functional>
#include <optional>
#include <vector>

namespace kelmo::shoot {

inline constexpr const char* kUnreadableMovieMessage = "Couldn’t read this movie.";
inline constexpr const char* kTrimRangeMessage = "Check the trim range for this clip.";
inline constexpr const char* kNoSampledFramesMessage = "Couldn’t sample the video track.";

struct SampleRequest {
    double fraction = 0;
    double time = 0;       // seconds of the source clip
    double tolerance = 0;  // before and after, seconds
    bool poster = false;   // the fraction of the tile preview
    bool reading = false;  // a fraction of the table: its frame is measured
};

struct SamplePlan {
    double start = 0;
    double end = 0;
    std::vector<SampleRequest> requests;  // ascending by fraction
    int expectedCount = 1;
};

// The fraction table for a range of `length` seconds.
std::vector<double> sampleFractions(double length);

// The requests for a clip of `duration` seconds at `frameRate`, trimmed or not,
// with its poster position. Throws Problem for an unusable duration or trim.
SamplePlan planClipSamples(double duration, float frameRate, const std::optional<ClipRange>& trim,
                           std::optional<double> position, bool wantsPreview);

// One picture a source returns for a request, with its actual time.
struct SampledPicture {
    pixel::Image image;
    double seconds = 0;
};

// Reads the picture shown near `time` within the tolerances; throws on failure.
using PictureRequest = std::function<SampledPicture(const MediaTime& time, const MediaTime& before,
                                                    const MediaTime& after)>;

struct ClipSamples {
    std::vector<SampledPicture> kept;    // distinct frames of the table's fractions, in order
    std::optional<pixel::Image> preview;  // the tile preview
    double previewTime = 0;
};

// Requests each planned frame in turn. A failed request is skipped unless the
// token was cancelled (then Cancelled is thrown); the cancellation is checked
// before each request. `tile` makes the preview of a picture (none when it fails).
ClipSamples sampleClip(const SamplePlan& plan, bool wantsPreview, const PictureRequest& request,
                       const std::function<std::optional<pixel::Image>(const pixel::Image&)>& tile,
                       const CancellationToken& cancel);

}  // namespace kelmo::shoot
