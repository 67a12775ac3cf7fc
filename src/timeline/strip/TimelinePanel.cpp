/*
 * Builds the values a panel shows for the selected target: titles, menu items, button states and
 * slider rows. The functions read the draft, target and playhead they are given and change none of
 * them. Layer functions look the target's id up in the draft, so a target whose layer has gone
 * falls back to the V1 title or gets no controls. Sliders hold display units, mostly percent.
 */
#include "timeline/strip/TimelinePanel.h"

#include <algorithm>
#include <cmath>

#include "engine/develop/FramingGeometry.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

std::string_view tabTitle(TimelineTab tab) {
    switch (tab) {
        case TimelineTab::canvas: return "Canvas";
        case TimelineTab::transform: return "Transform";
        case TimelineTab::crop: return "Crop";
    }
    return "Canvas";
}

namespace TimelinePanel {

namespace {
std::string layerTitle(std::size_t index, const VideoLayer& layer) {
    // V1 is the track of cuts, so the layer at index 0 is V2.
    return "V" + std::to_string(index + 2) + "   " + layer.source.lastPathComponent();
}

std::optional<std::size_t> layerIndex(const TimelineDraft& draft, const Uuid& id) {
    const auto& layers = draft.canvas.layers;
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return i;
    return std::nullopt;
}
}  // namespace

long long ticks(double seconds) { return std::llround(seconds * 600'000); }

// The end is exclusive: offset 2 and length 3 cover 2 but not 5. Hidden layers are not treated
// differently here.
bool coversPlayhead(const VideoLayer& layer, double playhead) {
    const long long t = ticks(playhead);
    return ticks(layer.offset) <= t && t < ticks(layer.offset + layer.end - layer.start);
}

bool inactive(const TimelineTarget& target, double playhead) {
    if (!target.layer) return false;
    return target.layer->hidden || !coversPlayhead(*target.layer, playhead);
}

std::string targetTitle(const TimelineDraft& draft, const TimelineTarget& target) {
    if (target.layer)
        if (const auto index = layerIndex(draft, target.layer->id)) return layerTitle(*index, *target.layer);
    return "V1   " + target.media.frame.url.lastPathComponent();
}

std::vector<LayerMenuItem> layerMenu(const TimelineDraft& draft, double playhead) {
    std::vector<LayerMenuItem> items;
    const auto& layers = draft.canvas.layers;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        std::string title = layerTitle(i, layers[i]);
        if (layers[i].hidden) title += "  ·  Hidden";
        items.push_back({layers[i].id, std::move(title)});
    }
    // The cut under the playhead comes after the layers and has no id, which tells it apart from
    // them; without such a cut the item is left out.
    if (const auto cut = draft.cutIndex(playhead))
        items.push_back({std::nullopt, "V1   " + draft.cuts[*cut].source.lastPathComponent()});
    return items;
}

AddLayerState addLayer(const TimelineDraft& draft, std::size_t clipCount, bool busy) {
    AddLayerState state;
    // Seven existing layers still allow one more, so adding stops at eight.
    state.enabled = !busy && draft.canvas.layers.size() <= 7;
    state.opensChooser = clipCount > kMenuClipLimit;
    return state;
}

std::optional<LayerControls> layerControls(const TimelineDraft& draft, const TimelineTarget& target, double playhead) {
    if (!target.layer) return std::nullopt;
    const auto index = layerIndex(draft, target.layer->id);
    if (!index) return std::nullopt;
    const VideoLayer& layer = *target.layer;
    LayerControls controls;
    controls.hidden = layer.hidden;
    controls.canSendBackward = *index > 0;
    controls.canBringForward = *index + 1 < draft.canvas.layers.size();
    // Only a visible layer away from the playhead gets a place. In a 10 s movie with the playhead
    // at 8, a layer from 4 to 6 offers a jump to 4, while one starting at 12 offers moveHere, as
    // no time in the movie reaches it.
    if (!layer.hidden && !coversPlayhead(layer, playhead)) {
        controls.place = layer.offset < draft.duration ? LayerControls::Place::jump : LayerControls::Place::moveHere;
        controls.jumpTime = layer.offset;
    }
    return controls;
}

// The last number in each row is the factor between the pose and the shown value: scale 1.5 is
// shown as 150, while rotation stays in degrees. The ranges are in shown units.
std::vector<PoseRow> transformRows(const TimelineTarget& target) {
    const LayerPose pose = InspectorMotion::currentPose(target);
    return {
        {{"Scale", pose.scale * 100, {2, 1000}, "%"}, PoseField::scale, 100},
        {{"Opacity", pose.opacity * 100, {0, 100}, "%"}, PoseField::opacity, 100},
        {{"Rotation", pose.rotation, {-1080, 1080}, "°"}, PoseField::rotation, 1},
        {{"X", pose.x * 100, {-200, 300}, "%"}, PoseField::x, 100},
        {{"Y", pose.y * 100, {-200, 300}, "%"}, PoseField::y, 100},
    };
}

const std::vector<AspectItem>& aspectItems() {
    static const std::vector<AspectItem> items = {
        {"Original", 0},  {"16:9", 16.0 / 9.0}, {"9:16", 0.5625},  {"Square", 1},
        {"4:5", 0.8},     {"2.39:1", 2.39},     {"9:8 · Stacked portrait", 1.125},
        {"8:9 · Side by side", 8.0 / 9.0},
    };
    return items;
}

std::vector<CropRow> cropRows(const TimelineTarget& target) {
    const Framing crop = target.motion.crop.value_or(Framing{});
    const double mw = target.media.size.width;
    const double mh = target.media.size.height;
    const auto cropped = cropSize(crop, mw, mh);
    const auto centreRow = [](std::string label, double cropSide, double mediaSide, double centre) {
        // Half the crop's side as a percentage of the media, which is the closest its centre can
        // get to an edge. A crop 960 wide in 1920 gives 25, so the centre runs from 25 to 75 and a
        // stored 0.1 shows as 25. Media without a size gives 50 and avoids the division.
        const double a = std::min(50.0, mediaSide > 0 ? 50 * cropSide / mediaSide : 50.0);
        const double b = 100 - a;
        // A full-size crop has a = b = 50; the added 0.001 keeps the slider's range from being
        // empty, and the next line disables the row.
        SliderRow row{std::move(label), std::min(std::max(centre * 100, a), b), {a, std::max(b, a + 0.001)}, "%"};
        row.enabled = !(a >= 49.999);
        return row;
    };
    return {
        {{"Zoom", crop.zoom * 100, {100, 500}, "%"}, CropField::zoom},
        {centreRow("Center X", cropped.width, mw, crop.centerX), CropField::centerX},
        {centreRow("Center Y", cropped.height, mh, crop.centerY), CropField::centerY},
    };
}

// One keyframe is enough; a crop without keys does not count.
bool resetAsks(const TimelineTarget& target) { return !target.motion.keys.empty(); }

}  // namespace TimelinePanel

}  // namespace kelmo
