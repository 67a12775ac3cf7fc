/*
 * Turns an opened clip, its trim and its grade into the plan the pumps work from. planMovie
 * settles the length and the video track first: the track's frame length decides whether
 * exportRange finds a trim long enough, and its display size feeds the output size. The plan
 * points at the tracks instead of copying them, so the asset has to outlive it.
 */
#include "delivery/MoviePlan.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelmo::Engine {

std::string cropTooNarrowMessage(std::string_view codecName) {
    return "This crop is too narrow for " + std::string(codecName) + ". Choose a wider crop or larger size.";
}

MediaTimeRange exportRange(const std::optional<ClipRange>& trim, const MediaTime& duration, double frameDuration) {
    if (!trim) return {MediaTime::zero(), duration};
    const double s = trim->start, e = trim->end, clip = duration.seconds();
    // The end may overrun the clip by up to 0.0001 s and is cut back below: in a 10 s clip, a trim
    // from 2 to 10.00005 gives 8 s.
    if (!std::isfinite(s) || !std::isfinite(e) || s < 0 || e > clip + 0.0001 || !(s < e))
        throw Problem(kTrimOutsideMessage);
    const MediaTime start = MediaTime::fromSeconds(s);
    const MediaTime endTime = MediaTime::fromSeconds(e);
    const MediaTime end = endTime < duration ? endTime : duration;
    const MediaTimeRange range{start, end - start};
    // Measuring against the shorter of clip and frame lets a clip briefer than one frame pass. At
    // 25 frames a second, a 0.03 s trim of a longer clip is refused.
    if (range.duration.seconds() + 0.0001 < std::min(clip, frameDuration)) throw Problem(kKeepOneFrameMessage);
    return range;
}

MoviePlan planMovie(const Frame& item, const MediaAsset& asset, std::string_view extension, LongEdge longEdge) {
    MoviePlan plan;
    const MediaTime duration = asset.duration();
    if (!duration.isNumeric() || !(duration.seconds() > 0)) throw Problem(kMissingVideoMessage);
    plan.video = asset.firstVideoTrack();
    if (!plan.video) throw Problem(kMissingVideoMessage);
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    plan.mp4 = lower == "mp4";
    plan.codecName = plan.mp4 ? "H.264" : "HEVC";
    plan.audio = asset.tracks(MediaKind::audio);

    const MediaTrack& video = *plan.video;
    plan.transform = video.preferredTransform;
    plan.displaySize = video.displaySize();
    plan.nominalFrameRate = video.nominalFrameRate;
    plan.frameRateUsable = std::isfinite(video.nominalFrameRate) && video.nominalFrameRate > 0;
    plan.frameDuration = plan.frameRateUsable ? 1.0 / double(video.nominalFrameRate) : 1.0 / 30;
    const std::int32_t timescale = video.timeRange.duration.timescale();
    // Falls back to 600 ticks a second, since the video pump converts every picture time to this
    // scale.
    plan.timescale = video.timeRange.duration.isNumeric() && timescale > 0 ? timescale : 600;

    plan.trimmed = item.trim.has_value();
    plan.range = exportRange(item.trim, duration, plan.frameDuration);
    plan.pictureEnd = video.endWithin(plan.range.end());

    ExportSizing sizing;
    sizing.videoLongEdge = longEdge;
    sizing.movieFormat = plan.mp4 ? MovieDeliveryFormat::mp4 : MovieDeliveryFormat::mov;
    const PixelSize size = outputSize(item, sizing, plan.displaySize.width, plan.displaySize.height);
    // Written as a negated test so that a size that is not a number is refused too.
    if (!(size.width >= 16 && size.height >= 16)) throw Problem(cropTooNarrowMessage(plan.codecName));
    plan.width = int(size.width);
    plan.height = int(size.height);

    plan.temporal = item.grade.temporalAmount && *item.grade.temporalAmount > 0;
    // Frames are turned upright by quarter turns and mirrors; any other display
    // matrix would need a resampling the movie's frames do not get.
    if (!plan.transform.isAxisAligned()) throw Problem(kOrientationMessage);
    return plan;
}

}  // namespace kelmo::Engine
