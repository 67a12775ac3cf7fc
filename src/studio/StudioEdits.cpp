// Edits of the current shot's grade and clip settings: every accepted change records
// an undo snapshot, replaces the document, schedules the saves and re-renders.
#include <cmath>

#include "engine/develop/AutoBalance.h"
#include "engine/cameras/CameraTransform.h"
#include "records/FileKinds.h"
#include "engine/meter/Meter.h"
#include "studio/FirstBalance.h"
#include "studio/Studio.h"
#include "studio/UndoHint.h"
#include "engine/meter/SpotWhiteBalance.h"

namespace kelmo {

// Common end of the grade edits below. An unchanged grade returns before recordUndo(), so callers
// may pass one without leaving an empty undo step. With an `editKey` the look tiles are left as
// they are.
void Studio::applyGrade(const Grade& grade, const std::optional<std::string>& editKey) {
    if (album_.items.empty() || busy_) return;
    const std::size_t index = selectedIndex();
    if (grade == album_.items[index].grade) return;
    // The new frame is made before anything changes: `grade` may belong to the old one.
    Frame edited = album_.items[index];
    edited.grade = grade;
    edited.needsBalance = false;  // a first balance must not overwrite the user's edit
    recordUndo(editKey);
    replaceShot(index, std::move(edited));
    renderCurrent();
    scheduleSaves();
    if (!editKey) {
        auto custom = customLookNames();
        view_.setShowCustom(std::find(custom.begin(), custom.end(), album_.items[index].grade.look) != custom.end());
        refreshLookTiles();
    }
}

// The qualifier is needed: inside the class the bare name would find this member and hide the free
// function.
std::string Studio::lookName(const LUTTable& luts, const LUTOption& option) { return kelmo::lookName(luts, option); }

Grade Studio::gradeApplyingLUT(const LUTOption& option, bool asCameraInput, double strength,
                               const GradeSnapshot& snapshot) const {
    return kelmo::gradeApplyingLUT(option, asCameraInput, strength, snapshot);
}

// One LUT may not serve as camera input and look at once, so a name already used as the input is
// refused. Otherwise the look goes on at full mix.
void Studio::applyLibraryLook(const std::string& name) {
    auto current = currentFrame();
    if (current && current->grade.camera == name) {
        showMessage("Already applied as the camera input");
        return;
    }
    Grade grade = current ? current->grade : Grade{};
    grade.look = name;
    grade.mix = 1;
    applyGrade(grade);
}

// Stores the camera profile and the input LUT separately, since either can change without the
// other.
void Studio::setCameraInput(std::optional<CameraProfile> profile, const std::optional<std::string>& camera) {
    auto current = currentFrame();
    if (!current || busy_) return;
    Grade grade = current->grade;
    if (profile && current->detectedCamera != profile) {
        // Saved on its own, because an unchanged input returns below before applyGrade() could
        // schedule anything.
        editShot(selectedIndex(), [&](Frame& frame) { frame.detectedCamera = profile; });
        scheduleSaves();
    }
    if (camera == grade.camera) return;  // the same input, or none asked and none set
    // The LUT moves from look to input, so it is not applied twice.
    if (camera && grade.look == *camera) grade.look = "Clean";
    grade.camera = camera;
    grade.logExposure.reset();
    // A clip left without an input is marked as bypassed; a photo, or a shot given an input, has
    // the mark cleared.
    if (!camera && isClipFile(current->url.path())) grade.cameraBypassed = true;
    else grade.cameraBypassed.reset();
    applyGrade(grade);
}

// Replaces the six balance values with the metered ones and keeps the rest of the grade, such as
// look and crop.
void Studio::autoAdjust() {
    if (!source_ || view_.playing() || loading_) return;
    auto current = currentFrame();
    Grade working = current ? current->grade : Grade{};
    working.exposure = working.warmth = working.tint = 0;
    const Grade balance = Engine::balancedGrade(Engine::meter(Engine::cameraConverted(source_->image, working, *library_)));
    working.exposure = balance.exposure;
    working.warmth = balance.warmth;
    working.tint = balance.tint;
    working.shadows = balance.shadows;
    working.highlights = balance.highlights;
    working.color = balance.color;
    applyGrade(working);
}

void Studio::sampleWhiteBalance(double x, double y) {
    // Picking ends first, so a refused or failed pick does not leave the picker on.
    view_.setPicking(false);
    if (view_.playing() || !source_) return;
    auto current = currentFrame();
    const Grade grade = current ? current->grade : Grade{};
    Grade sampled;
    try {
        sampled = spotWhiteBalance(source_->image, grade, *library_, x, y);
    } catch (const std::exception& error) {
        showMessage(std::string(error.what()));
        return;
    }
    // A pick that leaves the grade as it was, or that the running long task refuses,
    // is no edit: no undo step, so no undo hint.
    const bool changes = current && !busy_ && !(sampled == current->grade);
    // `changes` had to be worked out before this call, which puts the sampled grade into the
    // document.
    applyGrade(sampled);
    showMessage(changes ? withUndoHint("White balance sampled") : std::string("White balance sampled"));
}

void Studio::selectVersion(bool versionB) {
    auto current = currentFrame();
    if (busy_ || !current || loading_) return;
    if (current->showsVersionB() == versionB) return;
    // Read before the switch, while a missing alternate still shows that the shot has had a single
    // version.
    const bool firstSwitch = !current->alternate;
    recordUndo();
    editShot(selectedIndex(), [&](Frame& frame) { frame.selectVersion(versionB); });
    scheduleSaves();
    renderCurrent();
    auto custom = customLookNames();
    // The shot is fetched again because the other version may carry a different look.
    view_.setShowCustom(std::find(custom.begin(), custom.end(), currentFrame()->grade.look) != custom.end());
    refreshLookTiles();
    if (firstSwitch) showMessage("Copied A to B · Edits now stay separate");
}

// An absent range restores the full clip. A stale snapshot or an unusable range throws; a range
// equal to the stored one returns without an undo step.
void Studio::saveTrim(const std::optional<ClipRange>& range, const GradeSnapshot& snapshot) {
    auto current = currentFrame();
    if (!isGradeSnapshotCurrent(snapshot) || !source_ || !current || !isClipFile(current->url.path()))
        throw Problem("The clip changed. Reopen Trim to use the current clip.");
    const double duration = source_->duration, rate = source_->frameRate;
    std::optional<ClipRange> trim = range;
    if (trim) {
        // The end may pass the duration by 0.0001 s, which leaves room for rounding; the start may
        // not be negative.
        const double a = trim->start, b = trim->end;
        if (!(std::isfinite(a) && a >= 0 && std::isfinite(b) && b <= duration + 0.0001 && a < b))
            throw Problem("Keep at least one frame from this clip.");
        // Shortest length allowed: 0.04 s at 25 frames per second, 1/30 s when the rate is
        // unusable, or the whole clip if that is shorter still.
        const double frame = std::min(duration, rate > 0 && std::isfinite(rate) ? 1 / rate : 1.0 / 30);
        if (b - a < frame - 0.00001) throw Problem("Keep at least one frame from this clip.");
        // A range over the exact full length is stored as no trim, so an untrimmed clip has one
        // form only.
        if (a == 0 && b == duration) trim.reset();
        else if (current->trim == trim) return;
    }
    if (!trim && !current->trim) return;
    recordUndo();
    editShot(selectedIndex(), [&](Frame& frame) { frame.trim = trim; });
    // The cursor is a fraction of the clip: a trim starting at 2 s of 8 s puts it at 0.25.
    setCursor(trim ? trim->start / duration : 0);
    showMessage(trim ? withUndoHint("Trim saved") : std::string("Restored full clip"));
}

}  // namespace kelmo
