#pragma once
// The motion edits of the timeline inspector on the selected cut or layer: the
// keyframe navigation at the playhead, adding and removing a key, the five motion
// presets, holding the current frame, the timing, the pose and crop fields of the
// Transform and Crop tabs, and the reset. Each edit returns a whole new motion made
// from the target's; the panel sends it to the editor.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/model/ClipMotion.h"

namespace kelmo {

struct TimelineTarget;

// What the motion block shows at the playhead.
struct KeyframeNavigation {
    std::optional<std::size_t> previous;  // index of the previous key in range
    std::optional<std::size_t> next;      // index of the next key in range
    std::optional<std::size_t> atPlayhead;  // the key on this frame, in range or not
    std::size_t inRange = 0;              // keys inside the trimmed clip
    bool canToggle = true;                // a key can be added (or the one here removed)
    bool presetsEnabled = true;           // the clip is longer than one frame
    bool hasKeys = false;                 // the menu offers only "hold this frame"

    static KeyframeNavigation of(const TimelineTarget& target);
    // "Add key" or "Remove key".
    std::string toggleTitle() const;
    // "3 in range".
    std::string rangeText() const;
};

enum class PoseField { x, y, scale, rotation, opacity };
enum class CropField { aspect, zoom, angle, centerX, centerY };

namespace InspectorMotion {

// The preset names in menu order.
const std::vector<std::string_view>& motionPresets();

// The pose shown at the playhead.
LayerPose currentPose(const TimelineTarget& target);

// Removes the key on this frame, or adds one with the current pose in time order.
ClipMotion toggleKey(const TimelineTarget& target);
// The timeline second of a key.
double keyTimelineTime(const TimelineTarget& target, std::size_t key);
// The two keys of a preset across the whole trimmed clip, replacing every key.
// A name other than the first four acts as "Fade out".
ClipMotion applyPreset(const TimelineTarget& target, std::string_view name);
// The current pose becomes the static pose and every key goes.
ClipMotion holdFrame(const TimelineTarget& target);
ClipMotion withTiming(const TimelineTarget& target, bool smooth);
ClipMotion withFill(const TimelineTarget& target, bool fill);
ClipMotion withBlend(const TimelineTarget& target, LayerBlend blend);

// One field of the current pose set to value ÷ divisor at the key time (keyframed).
ClipMotion setPoseValue(const TimelineTarget& target, PoseField field, double value, double divisor);
// One field of the crop (the neutral framing standing in); a result equal to the
// neutral framing stores no crop. The crop is not keyframed.
ClipMotion setCropValue(const TimelineTarget& target, CropField field, double value);
// The default placement and animation with the crop kept.
ClipMotion resetMotion(const TimelineTarget& target);
ClipMotion withoutCrop(const TimelineTarget& target);

// The text the editor shows when it refuses a motion with too many keys.
inline constexpr std::string_view kKeyLimitMessage = "This clip has reached 1,000 keyframes.";
// Whether the editor takes a motion from the inspector: at most 1,000 keys.
bool withinKeyLimit(const ClipMotion& motion);

}  // namespace InspectorMotion

}  // namespace kelmo
