/*
 * Turns one timeline target, meaning its clip motion together with the playhead time, into either
 * the state of the keyframe controls or a complete replacement ClipMotion. The target is read
 * only: edits return a new value, and nothing changes until the caller applies it. Edits that
 * depend on the visible pose sample it with currentPose at the playhead. The navigation and
 * toggleKey look keys up with the same tolerance, so the button's title and its effect agree on
 * which key is on this frame. Key times share the scale of target.start and target.end.
 */
#include "timeline/strip/InspectorMotion.h"

#include <algorithm>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// Staying under half a frame keeps the reach of neighbouring frames apart: with frames of 0.04 s,
// a key up to 0.0196 s away counts.
constexpr double kKeyTolerance = 0.49;  // of a frame: a key within it is "on this frame"

double tolerance(const TimelineTarget& target) { return kKeyTolerance * target.media.frameDuration; }

// The end is exclusive, so a key exactly at target.end is not counted, although it stays in the
// motion.
bool insideClip(const TimelineTarget& target, const LayerKey& key) {
    return key.time >= target.start && key.time < target.end;
}

// The time of a preset's last key: the clip's last frame, never before its first.
double lastFrameTime(const TimelineTarget& target) {
    // When the clip is shorter than a frame, the subtraction lands before the start and the max
    // returns the start.
    return std::max(target.start, target.end - target.media.frameDuration);
}
}  // namespace

KeyframeNavigation KeyframeNavigation::of(const TimelineTarget& target) {
    KeyframeNavigation nav;
    const auto& keys = target.motion.keys;
    const double tol = tolerance(target);
    // Relies on keys sorted by time: previous is overwritten until the last earlier key remains,
    // while next keeps the first later one.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!insideClip(target, keys[i])) continue;
        ++nav.inRange;
        if (keys[i].time < target.time - tol) nav.previous = i;
        if (!nav.next && keys[i].time > target.time + tol) nav.next = i;
    }
    nav.atPlayhead = target.motion.keyIndex(target.time, tol);
    nav.hasKeys = !keys.empty();
    // At the key limit the toggle still works on an existing key, since that removes it.
    nav.canToggle = nav.atPlayhead || keys.size() < ClipMotion::kMaximumKeys;
    // A preset needs two different key times; at one frame or less both would fall on
    // target.start.
    nav.presetsEnabled = !(target.end - target.media.frameDuration <= target.start);
    return nav;
}

std::string KeyframeNavigation::toggleTitle() const { return atPlayhead ? "Remove key" : "Add key"; }

std::string KeyframeNavigation::rangeText() const { return std::to_string(inRange) + " in range"; }

namespace InspectorMotion {

const std::vector<std::string_view>& motionPresets() {
    static const std::vector<std::string_view> names = {"Push in", "Pull back", "Pan right", "Fade in", "Fade out"};
    return names;
}

LayerPose currentPose(const TimelineTarget& target) { return target.motion.poseAt(target.time); }

ClipMotion toggleKey(const TimelineTarget& target) {
    ClipMotion motion = target.motion;
    if (const auto here = motion.keyIndex(target.time, tolerance(target))) {
        motion.keys.erase(motion.keys.begin() + std::ptrdiff_t(*here));
        return motion;
    }
    // Inserting before the first strictly later key, or at the end when there is none, keeps the
    // list sorted.
    const auto later = std::find_if(motion.keys.begin(), motion.keys.end(),
                                    [&](const LayerKey& k) { return k.time > target.time; });
    motion.keys.insert(later, LayerKey{target.time, currentPose(target)});
    return motion;
}

// Throws std::out_of_range for a bad index. With start 2 and offset 10, a key at 3.5 gives 11.5.
double keyTimelineTime(const TimelineTarget& target, std::size_t key) {
    return target.motion.keys.at(key).time - target.start + target.offset;
}

ClipMotion applyPreset(const TimelineTarget& target, std::string_view name) {
    const LayerPose p = currentPose(target);
    LayerPose first = p;
    LayerPose last = p;
    // The cap holds the scale at 10: a scale of 1 grows to 1.18, but 9 gives 10, not 10.62.
    const double grown = std::min(1.18 * p.scale, 10.0);
    if (name == "Push in") {
        last.scale = grown;
    } else if (name == "Pull back") {
        first.scale = grown;
    } else if (name == "Pan right") {
        // For a centred picture as wide as the canvas, scale 1.2 leaves 0.1 of the width over on
        // each side, so a shift of 0.09 uncovers no edge.
        const double wide = std::min(1.2 * p.scale, 10.0);
        first.x = std::max(p.x - 0.09, -2.0);
        first.scale = wide;
        last.x = std::min(p.x + 0.09, 3.0);
        last.scale = wide;
    } else if (name == "Fade in") {
        first.opacity = 0;
    } else {
        last.opacity = 0;
    }
    ClipMotion motion = target.motion;
    // Only the keys are replaced; the static pose, crop, timing, fill and blend come along with
    // the copy.
    motion.keys = {LayerKey{target.start, first}, LayerKey{lastFrameTime(target), last}};
    return motion;
}

// The pose is sampled from the target, whose keys are still in place, so the picture at the
// playhead stays put when the copy loses its keys.
ClipMotion holdFrame(const TimelineTarget& target) {
    ClipMotion motion = target.motion;
    motion.pose = currentPose(target);
    motion.keys.clear();
    return motion;
}

ClipMotion withTiming(const TimelineTarget& target, bool smooth) {
    ClipMotion motion = target.motion;
    motion.smooth = smooth;
    return motion;
}

ClipMotion withFill(const TimelineTarget& target, bool fill) {
    ClipMotion motion = target.motion;
    motion.fill = fill;
    return motion;
}

ClipMotion withBlend(const TimelineTarget& target, LayerBlend blend) {
    ClipMotion motion = target.motion;
    motion.blend = blend;
    return motion;
}

// The divisor turns a displayed unit into the stored one: 150 with divisor 100 stores 1.5. It must
// not be zero. The other fields keep their values at the playhead, and applyingPose decides where
// the pose is stored.
ClipMotion setPoseValue(const TimelineTarget& target, PoseField field, double value, double divisor) {
    LayerPose pose = currentPose(target);
    const double v = value / divisor;
    switch (field) {
        case PoseField::x: pose.x = v; break;
        case PoseField::y: pose.y = v; break;
        case PoseField::scale: pose.scale = v; break;
        case PoseField::rotation: pose.rotation = v; break;
        case PoseField::opacity: pose.opacity = v; break;
    }
    return target.applyingPose(pose);
}

ClipMotion setCropValue(const TimelineTarget& target, CropField field, double value) {
    Framing crop = target.motion.crop.value_or(Framing{});
    switch (field) {
        case CropField::aspect: crop.aspect = value; break;
        case CropField::zoom: crop.zoom = value; break;
        case CropField::angle: crop.angle = value; break;
        case CropField::centerX: crop.centerX = value; break;
        case CropField::centerY: crop.centerY = value; break;
    }
    ClipMotion motion = target.motion;
    // An absent crop and a neutral one are kept as a single state, so code that tests motion.crop
    // does not take a neutral framing for a real crop.
    if (crop == Framing{}) motion.crop.reset();
    else motion.crop = crop;
    return motion;
}

// Starts from a default ClipMotion, so timing, fill and blend are reset along with the pose and
// keys.
ClipMotion resetMotion(const TimelineTarget& target) {
    ClipMotion motion;
    motion.crop = target.motion.crop;
    return motion;
}

ClipMotion withoutCrop(const TimelineTarget& target) {
    ClipMotion motion = target.motion;
    motion.crop.reset();
    return motion;
}

// Exactly the maximum passes here, whereas canToggle needs fewer because it asks about adding one
// more.
bool withinKeyLimit(const ClipMotion& motion) { return motion.keys.size() <= ClipMotion::kMaximumKeys; }

}  // namespace InspectorMotion

}  // namespace kelmo
