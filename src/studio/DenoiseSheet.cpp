/*
 * Sends each edit to the rules model, then hands the resulting patch to the detail task, then
 * emits `changed`; a new scope skips the detail step. Whatever depends on the studio is read
 * afresh at each call, so the sheet repeats the studio's and the view's signals as its own.
 * Applying uses the snapshot taken at construction.
 */
#include "studio/DenoiseSheet.h"

#include "studio/Studio.h"

namespace kelmo {

// `snapshot_` is declared before `model_` and `detail_`, so both can be built from it after the
// argument has been moved away.
DenoiseSheet::DenoiseSheet(Studio& studio, GradeSnapshot snapshot, double displayScale,
                           std::shared_ptr<NoiseReader> reader, std::shared_ptr<Executor> queue, QObject* parent)
    : QObject(parent),
      studio_(studio),
      snapshot_(std::make_shared<const GradeSnapshot>(std::move(snapshot))),
      displayScale_(displayScale),
      model_(snapshot_->frame),
      detail_(studio.main(), snapshot_, std::move(reader), std::move(queue)) {
    detail_.setChanged([this] { emit changed(); });
    connect(&studio_, &Studio::changed, this, [this](Studio::Property) { emit changed(); });
    connect(&studio_.view(), &ViewState::changed, this, [this] { emit changed(); });
    refreshDetail();
}

// Clears the callback first, so the detail task cannot emit through a sheet that is being
// destroyed.
DenoiseSheet::~DenoiseSheet() { detail_.setChanged({}); }

NoiseStudioFacts DenoiseSheet::facts() const {
    Studio& studio = studio_;
    return {studio.view().choosing(), studio.selectionCount(), studio.album().items.size(),
            studio.isGradeSnapshotCurrent(*snapshot_), studio.isPreparing()};
}

// Fetches only the list the scope needs: marked items for 1, the whole album for 2. Other scopes
// pass both lists empty.
std::vector<Frame> DenoiseSheet::targets() const {
    const int scope = model_.scope();
    std::vector<Frame> chosen, all;
    if (scope == 1) chosen = studio_.markedItems();
    if (scope == 2) all = studio_.album().items.toVector();
    return model_.targets(chosen, all);
}

bool DenoiseSheet::applyEnabled() const {
    std::optional<DetailPatch> shown;
    // Without a finished pair `shown` stays empty, and the model decides from that.
    if (detail_.pair()) shown = detail_.pair()->patch;
    return model_.applyEnabled(facts(), shown, patch(), detail_.message().has_value());
}

void DenoiseSheet::refreshDetail() { detail_.update(patch()); }

void DenoiseSheet::setDisplayScale(double scale) {
    if (displayScale_ == scale) return;
    displayScale_ = scale;
    refreshDetail();
    emit changed();
}

void DenoiseSheet::setReduction(double value) {
    model_.setReduction(value);
    refreshDetail();
    emit changed();
}
void DenoiseSheet::setKeepDetail(double value) {
    model_.setKeepDetail(value);
    refreshDetail();
    emit changed();
}
void DenoiseSheet::setTemporal(double value) {
    model_.setTemporal(value);
    refreshDetail();
    emit changed();
}
void DenoiseSheet::applyPreset(NoisePreset preset) {
    model_.applyPreset(preset);
    refreshDetail();
    emit changed();
}
void DenoiseSheet::setCenter(double x, double y) {
    model_.setCenter(x, y);
    refreshDetail();
    emit changed();
}
void DenoiseSheet::setScope(int scope) {
    model_.setScope(scope);
    emit changed();
}

// False also means that the question is now open; `confirming()` tells this from a refusal.
bool DenoiseSheet::pressApply() {
    if (!applyEnabled()) return false;
    if (NoiseStudioModel::needsConfirmation(targets().size())) {
        confirming_ = true;
        emit changed();
        return false;
    }
    return apply();
}

bool DenoiseSheet::confirm() {
    confirming_ = false;
    return apply();
}

void DenoiseSheet::cancelConfirmation() {
    confirming_ = false;
    emit changed();
}

// An exception becomes the detail's message and keeps the sheet open. Targets are worked out again
// here, after any confirmation.
bool DenoiseSheet::apply() {
    const NoiseAmounts& amounts = model_.amounts();
    try {
        studio_.applyDenoise(model_.appliedTemporal(), targets(), *snapshot_, amounts.reduction, amounts.keepDetail);
    } catch (const std::exception& error) {
        detail_.setMessage(std::string(error.what()));
        emit changed();
        return false;
    }
    return true;
}

}  // namespace kelmo
