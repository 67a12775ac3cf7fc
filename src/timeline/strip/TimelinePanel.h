#pragma once
// What the timeline inspector's panel shows, as functions of the draft, the target
// and the playhead: the tabs, the layer menu and its title, the add-layer control,
// the layer controls of a selected layer, and the slider rows of the Transform and
// Crop tabs with their ranges and enabled states. The widgets only bind these.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/Uuid.h"
#include "timeline/strip/CanvasSliderRule.h"
#include "timeline/strip/InspectorMotion.h"

namespace kelmo {

struct TimelineDraft;
struct TimelineTarget;
struct VideoLayer;

enum class TimelineTab { canvas, transform, crop };
std::string_view tabTitle(TimelineTab tab);

namespace TimelinePanel {

inline constexpr int kWidth = 302;
inline constexpr std::size_t kMenuClipLimit = 24;  // more clips open the chooser

// Whole ticks of 1/600,000 s, rounded half away from zero, for comparing times.
long long ticks(double seconds);
bool coversPlayhead(const VideoLayer& layer, double playhead);
// A selected layer that is hidden or not under the playhead: its sections are off.
bool inactive(const TimelineTarget& target, double playhead);

// "V2   name.mov" for a layer, "V1   name.mov" for the cut.
std::string targetTitle(const TimelineDraft& draft, const TimelineTarget& target);

struct LayerMenuItem {
    std::optional<Uuid> layer;  // none: V1, the cut under the playhead
    std::string title;
};
// The layers from the back up ("V3   name  ·  Hidden"), then V1.
std::vector<LayerMenuItem> layerMenu(const TimelineDraft& draft, double playhead);

struct AddLayerState {
    bool enabled = false;      // not busy and fewer than eight layers
    bool opensChooser = false; // more than 24 clips
};
AddLayerState addLayer(const TimelineDraft& draft, std::size_t clipCount, bool busy);
inline constexpr std::string_view kAddLayerHelp = "Add a video layer at the playhead. Up to eight picture layers.";
inline constexpr std::string_view kPictureOnly = "Picture only. Use Add audio for sound.";

// The row of a selected layer.
struct LayerControls {
    bool hidden = false;
    bool canSendBackward = false;
    bool canBringForward = false;
    enum class Place { none, jump, moveHere } place = Place::none;
    double jumpTime = 0;  // the layer's offset, for "Jump to layer"
};
std::optional<LayerControls> layerControls(const TimelineDraft& draft, const TimelineTarget& target, double playhead);

// One slider row as the panel shows it.
struct SliderRow {
    std::string label;
    double value = 0;
    SliderRange range;
    std::string unit;
    bool enabled = true;
};

struct PoseRow {
    SliderRow row;
    PoseField field = PoseField::x;
    double divisor = 1;
};
// Scale, Opacity, Rotation, X, Y of the pose at the key time.
std::vector<PoseRow> transformRows(const TimelineTarget& target);

struct AspectItem {
    std::string_view title;
    double aspect = 0;
};
const std::vector<AspectItem>& aspectItems();

struct CropRow {
    SliderRow row;
    CropField field = CropField::zoom;
};
// Zoom, Center X, Center Y; values in percent, committed divided by 100.
std::vector<CropRow> cropRows(const TimelineTarget& target);
inline constexpr std::string_view kCropNote =
    "Choose an aspect or zoom in to reframe this layer. Other uses of the same clip stay unchanged.";

// The Transform tab's reset asks first when the motion has keys.
bool resetAsks(const TimelineTarget& target);

}  // namespace TimelinePanel

}  // namespace kelmo
