// Layer activity, layer sample planning and the canvas size rule of the timeline
// player's compositors.
#include "timeline/player/LayerSamples.h"

#include "timeline/player/TimelineProgram.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelmo {

namespace {

// Gives the fallback when the seconds have no tick value.
std::int64_t ticksOr(double seconds, std::int64_t fallback) { return timelineTicks(seconds).value_or(fallback); }

// Mixes the running seed into each step, so the same values in another order give another hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

// Covers the same three fields as the comparison, so equal samples hash alike, as the map
// requires. The shift keeps a range with equal start and end from cancelling to zero.
std::size_t hashValue(const LayerSample& sample) {
    std::size_t seed = std::hash<Url>{}(sample.file);
    combine(seed, std::hash<std::int64_t>{}(sample.time));
    combine(seed, sample.range ? std::hash<double>{}(sample.range->start) ^ (std::hash<double>{}(sample.range->end) << 1)
                               : 0x51ed);
    return seed;
}

bool isLayerActive(const VideoLayer& layer, double time) {
    if (layer.hidden) return false;
    const auto start = timelineTicks(layer.offset);
    // A layer at offset 2 playing source 1 to 4 ends at 2 + 4 - 1 = 5: it shows at 2 but no longer
    // at 5, so a layer starting there does not overlap it.
    const auto end = timelineTicks(layer.offset + layer.end - layer.start);
    const auto at = timelineTicks(time);
    if (!start || !end || !at) return false;
    return *start <= *at && *at < *end;
}

double layerSourceTime(const VideoLayer& layer, double time) {
    // For that same layer, time 3.5 gives 3.5 - 2 + 1 = 2.5. The inner max keeps the bounds in
    // order, which std::clamp requires, even if end lies before start.
    return std::clamp(time - layer.offset + layer.start, layer.start, std::max(layer.start, layer.end));
}

std::optional<Frame> layerRecord(const TimelinePlan& plan, const VideoLayer& layer) {
    const auto found = plan.frames.find(layer.source);
    if (found == plan.frames.end()) return std::nullopt;
    Frame record = found->second;
    // Set on a copy, so the plan's record keeps its own trim for other users.
    record.trim = ClipRange{layer.start, layer.end};
    return record;
}

bool isTemporal(const Grade& grade) { return grade.temporalAmount && *grade.temporalAmount > 0; }

LayerSample layerSample(const Frame& record, const VideoLayer& layer, double time) {
    LayerSample sample;
    sample.file = record.url;
    sample.time = ticksOr(layerSourceTime(layer, time), 0);
    // The range is part of the key only here. Without a temporal grade, layers with different
    // trims that show the same tick of a file share one sample.
    if (isTemporal(record.grade)) sample.range = ClipRange{layer.start, layer.end};
    return sample;
}

// Estimates the long edge each active layer needs, rounds it up to a bucket and merges layers that
// show the same frame.
std::unordered_map<LayerSample, int> planLayerSamples(const TimelinePlan& plan, int edge, double time) {
    std::unordered_map<LayerSample, int> samples;
    for (const VideoLayer& layer : plan.canvas.layers) {
        if (!isLayerActive(layer, time)) continue;
        const std::optional<Frame> record = layerRecord(plan, layer);
        if (!record) continue;
        const LayerSample sample = layerSample(*record, layer, time);
        const ClipMotion& motion = layer.motion;
        double wanted = edge;
        // A filled or cropped layer skips the estimate and asks for the full edge, because its
        // scale alone does not tell how many source pixels it shows.
        if (!motion.fill && !record->grade.crop && !motion.crop) {
            double scale = motion.pose.scale;
            if (!motion.keys.empty()) {
                // With keys, the largest key scale replaces the pose's own, so the bucket stays
                // the same throughout the animation.
                scale = 0;
                for (const LayerKey& key : motion.keys) scale = std::max(scale, key.pose.scale);
            }
            // At edge 1280 a scale of 0.3 wants 460.8, which takes the 640 bucket.
            wanted = scale * edge * 1.2;
        }
        int bucket = edge;
        if (!std::isnan(wanted))
            for (const int b : kLayerEdgeBuckets)
                if (wanted <= b) {
                    bucket = b;
                    break;
                }
        // The bucket can exceed the request: at edge 960, a scale of 0.9 wants 1036.8 and picks
        // 1280, which is cut back to 960.
        const int value = std::min(edge, bucket);
        auto [it, inserted] = samples.emplace(sample, value);
        // Layers sharing a frame decode once, at the largest edge among them.
        if (!inserted) it->second = std::max(it->second, value);
    }
    return samples;
}

MediaSize evenSizeWithin(MediaSize size, int edge) {
    const double longSide = std::max(size.width, size.height);
    if (!std::isfinite(longSide) || !(size.width > 0) || !(size.height > 0)) return {0, 0};
    const double s = std::min(1.0, 2 * std::floor(edge / 2.0) / longSide);
    // The floor stops rounding from enlarging an odd side: 1921 at scale 1 would round to 1922 but
    // gives 1920.
    auto side = [&](double v) { return std::max(2.0, 2 * std::min(std::round(s * v / 2), std::floor(v / 2))); };
    return {side(size.width), side(size.height)};
}

MediaSize canvasSize(const TimelinePlan& plan, int edge, MediaSize fallback) {
    MediaSize base = fallback;
    if (plan.canvas.width > 0 && plan.canvas.height > 0)
        base = {double(plan.canvas.width), double(plan.canvas.height)};
    else if (plan.size.width > 0 && plan.size.height > 0)
        base = plan.size;
    return evenSizeWithin(base, edge);
}

pixel::Image shrinkToEdge(const pixel::Image& image, double edge) {
    const pixel::Rect extent = image.extent();
    const double s = edge / std::max(extent.width, extent.height);
    if (!(s < 1)) return image;
    // A scaled side may end in part of a pixel, which the floor drops: 4000 × 3001 at edge 1600
    // has a height of 1200.4 and keeps 1200.
    return image.transformed(pixel::Affine::scale(s, s))
        .cropped({0, 0, std::floor(extent.width * s), std::floor(extent.height * s)});
}

pixel::Image orientPictureImage(const pixel::Image& image, const TrackTransform& t) {
    // The track's own translation is left out, since the lines below place the result by its
    // extent. A quarter turn, for instance, leaves the picture beside the origin.
    pixel::Image turned = image.transformed(pixel::Affine{t.a, -t.b, -t.c, t.d, 0, 0});
    const pixel::Rect extent = turned.extent();
    if (extent.x != 0 || extent.y != 0) turned = turned.translated(-extent.x, -extent.y);
    return turned;
}

}  // namespace kelmo
