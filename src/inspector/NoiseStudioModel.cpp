/*
 * Turns one shot's stored grade and the choices made in the denoise sheet into amounts, target
 * shots, the state of Apply and the texts around it. The constructor settles whether the shot is a
 * clip, and that flag then steers presets, temporal amount and wording. Amounts and centre flow
 * through patch() into a DetailPatch, and applyEnabled() later compares a finished pair's patch
 * with the current one.
 */
#include "inspector/NoiseStudioModel.h"

#include <algorithm>
#include <cmath>

#include "records/FileKinds.h"

namespace kelmo {

namespace {
// A stored amount as the sheet shows it: inside 0..100, or `fallback` when not finite.
double opened(double value, double fallback) { return std::isfinite(value) ? std::clamp(value, 0.0, 100.0) : fallback; }
double clamped01(double value) { return value >= 0 ? std::min(value, 1.0) : 0.0; }  // NaN fails the test
}  // namespace

// The initialisers run in declaration order: clip_ reads the path from shot_ and amounts_ needs
// both, so the three members must stay declared in that order.
NoiseStudioModel::NoiseStudioModel(Frame shot)
    : shot_(std::move(shot)), clip_(isClipFile(shot_.url.path())), amounts_(initialAmounts(shot_.grade, clip_)) {}

NoiseAmounts NoiseStudioModel::initialAmounts(const Grade& grade, bool clip) {
    const NoiseAmounts proposal = clip ? NoiseAmounts{20, 60, 65} : NoiseAmounts{50, 60, 0};
    // A missing retainedDetail opens at 50, a non-finite one at the proposal's 60. With no stored
    // reduction or temporal amount, keep goes unused and the whole proposal is returned.
    const double keep = opened(grade.retainedDetail.value_or(50), proposal.keepDetail);
    if (grade.reduction && *grade.reduction != 0)  // a NaN counts as not 0
        return {opened(*grade.reduction, proposal.reduction), keep,
                clip ? opened(grade.temporalAmount.value_or(0), proposal.temporal) : 0};
    if (clip && grade.temporalAmount && *grade.temporalAmount != 0)
        return {0, keep, opened(*grade.temporalAmount, proposal.temporal)};
    return proposal;
}

NoiseAmounts NoiseStudioModel::presetAmounts(NoisePreset preset, bool clip) {
    switch (preset) {
        case NoisePreset::off: return {0, 50, 0};
        case NoisePreset::gentle: return {clip ? 10.0 : 30.0, 75, clip ? 50.0 : 0.0};
        case NoisePreset::strong: return {clip ? 50.0 : 85.0, 45, clip ? 90.0 : 0.0};
    }
    // Reached only by a value outside the enumerators; the default amounts, 0 / 50 / 0, equal
    // those of off.
    return {};
}

double NoiseStudioModel::sliderValue(double value) { return std::isfinite(value) ? std::round(value) : 0; }

void NoiseStudioModel::setCenter(double x, double y) {
    centerX_ = clamped01(x);
    centerY_ = clamped01(y);
}

DetailPatch NoiseStudioModel::patch(double displayScale) const {
    const pixel::Size size = DetailPatch::sizeFor(displayScale);
    return {centerX_, centerY_, size.width, size.height, amounts_.reduction, amounts_.keepDetail, temporal()};
}

std::vector<NoiseScopeChoice> NoiseStudioModel::scopeChoices(const NoiseStudioFacts& facts) {
    std::vector<NoiseScopeChoice> choices{{0, "This shot"}};
    // With 3 of 10 shots chosen this adds "Selection · 3"; with 10 of 10 it is left out, because
    // the whole shoot already covers the same shots.
    if (facts.choosing && facts.selectionCount >= 2 && facts.selectionCount < facts.itemCount)
        choices.push_back({1, "Selection · " + std::to_string(facts.selectionCount)});
    if (facts.itemCount >= 2) choices.push_back({2, "Whole shoot · " + std::to_string(facts.itemCount)});
    return choices;
}

std::vector<Frame> NoiseStudioModel::targets(const std::vector<Frame>& chosen, const std::vector<Frame>& all) const {
    std::vector<Frame> shots = scope_ == 1 ? chosen : scope_ == 2 ? all : std::vector<Frame>{shot_};
    // temporal() is above 0 only when the open shot is a clip, so under scope 0 the filter cannot
    // empty the list.
    if (amounts_.reduction == 0 && temporal() > 0)
        std::erase_if(shots, [](const Frame& frame) { return !isClipFile(frame.url.path()); });
    return shots;
}

std::optional<double> NoiseStudioModel::appliedTemporal() const {
    // No value, unlike 0, can mean "leave the temporal amount alone", as explanation() promises
    // for a photo.
    if (!clip_) return std::nullopt;
    return amounts_.temporal;
}

bool NoiseStudioModel::applyEnabled(const NoiseStudioFacts& facts, const std::optional<DetailPatch>& pairPatch,
                                    const DetailPatch& current, bool hasMessage) const {
    if (!facts.snapshotCurrent) return false;
    // The patch carries centre, size and amounts, so a pair made at reduction 50 stops counting
    // once the slider moves to 51.
    if (!pairPatch || !(*pairPatch == current)) return false;
    if (hasMessage) return false;
    return !(scope_ != 0 && facts.preparing);
}

std::string NoiseStudioModel::applyTitle(std::size_t targetCount) {
    return targetCount == 1 ? std::string("Apply") : "Apply to " + std::to_string(targetCount);
}

std::string NoiseStudioModel::confirmationTitle(std::size_t targetCount) {
    return "Update " + std::to_string(targetCount) + " active versions?";
}

std::string NoiseStudioModel::confirmationMessage() const {
    return clip_ ? "Temporal changes clips only. One undo restores the entire batch."
                 : "Only spatial noise reduction and detail change. One undo restores every shot.";
}

std::string NoiseStudioModel::explanation(std::optional<int> pairNeighbours) const {
    if (!clip_) return "Higher detail preserves fine texture. Temporal settings on clips stay unchanged.";
    // An unknown neighbour count takes the general text below; a known 0 is needed to say that
    // nothing adjacent can be blended.
    if (pairNeighbours && *pairNeighbours == 0 && amounts_.temporal > 0)
        return "No adjacent frame here. Only spatial cleanup is visible.";
    return "Temporal blends similar pixels across frames. Spatial smooths each frame.";
}

std::string NoiseStudioModel::caption(bool hasPair, bool coversWhole) {
    return hasPair && coversWhole ? "Showing the entire image at 100%." : "Drag to inspect another area.";
}

}  // namespace kelmo
