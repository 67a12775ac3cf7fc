/*
 * Turns a grade into an editable draft and back. The untouched base grade stays beside the working
 * framing and masks, so changes are found by comparing with it and fields not edited here survive.
 * Absent crop or masks become plain values on the way in and absent again on the way out.
 */
#include "framing/FramingDraft.h"

#include "engine/develop/FramingGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

// Into 0..1; not a number becomes 0.
double unit(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

bool isEffective(const LocalMask& mask) {
    return mask.exposure != 0 || mask.warmth != 0 || mask.saturation != 0 || mask.track.has_value();
}

FramingDraft FramingDraft::of(const Grade& grade) {
    FramingDraft draft;
    draft.grade = grade;
    draft.framing = grade.crop.value_or(Framing{});
    draft.masks = grade.masks.value_or(std::vector<LocalMask>{});
    return draft;
}

Grade FramingDraft::editedGrade() const {
    Grade edited = grade;
    edited.crop = framing.isIdentity() ? std::nullopt : std::optional<Framing>(framing);
    std::vector<LocalMask> kept;
    std::copy_if(masks.begin(), masks.end(), std::back_inserter(kept), isEffective);
    edited.masks = kept.empty() ? std::nullopt : std::optional<std::vector<LocalMask>>(std::move(kept));
    return edited;
}

bool FramingDraft::hasChanges(bool tracking) const {
    if (tracking) return true;
    if (!(framing == grade.crop.value_or(Framing{}))) return true;
    return !(masks == grade.masks.value_or(std::vector<LocalMask>{}));
}

// The click is mapped through the framing, so the mask is stored in source fractions. Its radius
// is sized by the crop but stored relative to the source's shorter side: a 2000 × 1000 crop of a
// 4000 × 3000 source gives 300 / 3000 = 0.1.
bool FramingDraft::addMask(double x, double y, double width, double height) {
    if (masks.size() >= kMaskLimit) return false;
    const FramePoint p = sourcePoint(framing, {x, y}, width, height);
    const Engine::PixelSize crop = cropSize(framing, width, height);
    const double r = kNewRadius * std::min(double(crop.width), double(crop.height));
    const double shorter = std::min(width, height);
    double radius = shorter >= 1 ? r / shorter : r;
    radius = std::max(radius, kSmallestRadius);
    LocalMask mask;
    mask.centerX = unit(p.x);
    mask.centerY = unit(p.y);
    mask.radius = radius;
    mask.feather = kNewFeather;
    mask.inverted = false;
    mask.exposure = kNewExposure;
    mask.warmth = 0;
    mask.saturation = 0;
    masks.push_back(mask);
    selected = std::int64_t(masks.size()) - 1;
    return true;
}

void FramingDraft::setSelectedMask(const std::optional<LocalMask>& mask) {
    if (mask && hasSelection()) masks[std::size_t(selected)] = *mask;
}

void FramingDraft::deleteSelectedMask() {
    if (!hasSelection()) return;
    masks.erase(masks.begin() + selected);
    // Deleting the last of three masks moves the selection from 2 to 1. Deleting the only one
    // gives -1, which becomes 0 below.
    selected = std::min<std::int64_t>(selected, std::int64_t(masks.size()) - 1);
    if (selected < 0) selected = 0;
}

}  // namespace kelmo
