// Matching a group of shots to the reference, and the results the grading sheets
// save as Version B.
#include <cmath>

#include "engine/cameras/CameraTransform.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"
#include "studio/UndoHint.h"

namespace kelmo {

namespace {
constexpr const char* kOutsideRange = "This suggestion is outside the editing range. Try another prompt.";

// Limits are inclusive, so an exposure of -7 or 7 passes and 7.1 fails, while shadows run unevenly
// from -50 to 75. A NaN fails each of these comparisons and is refused with the rest. A missing
// contrastAmount counts as 0, so leaving it out never fails a grade.
bool withinEditingRange(const Grade& p) {
    auto within = [](double v, double limit) { return std::fabs(v) <= limit; };
    return within(p.exposure, 7) && p.mix >= 0 && p.mix <= 1 && p.shadows >= -50 && p.shadows <= 75 &&
           within(p.warmth, 100) && within(p.tint, 100) && within(p.highlights, 100) &&
           within(p.contrastAmount.value_or(0), 100) && within(p.color, 100);
}

// The grade without its per-shot finishing, to tell an untouched clip.
bool isUntouched(Grade grade) {
    // The grade arrives by value, so the resets clear a private copy. A clip that only has a crop
    // or masks still counts as untouched, but anything else that differs from a default Grade, a
    // camera choice included, makes this false.
    grade.crop.reset();
    grade.masks.reset();
    grade.reduction.reset();
    grade.retainedDetail.reset();
    grade.temporalAmount.reset();
    return grade == Grade{};
}

std::string plural(std::size_t count) { return std::to_string(count) + (count == 1 ? " shot" : " shots"); }
}  // namespace

std::string Studio::matchSelectionTitle() const {
    if (!view_.choosing()) return "Match set";
    return "Match selection (" + std::to_string(selectionCount()) + ")";
}

// Builds the new frame on a copy and throws when the proposal is not allowed, so callers can run
// it before they record an undo step or change the set.
Frame Studio::frameWithVersionB(const Grade& proposal, const Frame& frame,
                                const std::optional<std::string>& allowedCamera) const {
    const auto profile = cameraProfileFromConversionTitle(proposal.camera);
    const bool clip = isClipFile(frame.url.path());
    // The one case in which a proposal may change the camera: an untouched clip, a title that
    // resolves to a profile, and the very camera the caller allows. Without an allowedCamera this
    // stays false.
    const bool freshClip = clip && isUntouched(frame.grade) && profile && allowedCamera &&
                           proposal.camera == allowedCamera;
    bool ok = freshClip || proposal.camera == frame.grade.camera;
    ok = ok && proposal.cameraBypassed == frame.grade.cameraBypassed;
    // Log exposure must stay as it is, except that a clip with a profile may gain a first value
    // from -5.5 to 2. Going from none to -3 passes, while going from -3 to -2 is refused.
    ok = ok && (proposal.logExposure == frame.grade.logExposure ||
                (clip && profile && !frame.grade.logExposure && proposal.logExposure &&
                 *proposal.logExposure >= -5.5 && *proposal.logExposure <= 2));
    if (!ok || !withinEditingRange(proposal)) throw Problem(kOutsideRange);

    Frame result = frame;
    if (!result.showsVersionB()) result.selectVersion(true);
    // The incoming grade has to be stored before result.grade is overwritten below. An alternate
    // that is already present is kept.
    if (!result.alternate) result.alternate = frame.grade;
    if (freshClip) result.detectedCamera = profile;
    result.grade = proposal;
    // Tested on the finished copy, because it is the proposed grade whose LUTs must be available.
    if (isMissingLUT(result)) throw Problem("This look is unavailable. Try another prompt.");
    return result;
}

// Each refusal is thrown before recordUndo, so a failed save leaves neither an undo step nor a
// changed shot.
void Studio::saveVisualGradeToB(const Grade& proposal, const GradeSnapshot& snapshot, bool confirmedReplace) {
    if (!isGradeSnapshotCurrent(snapshot)) throw Problem("The shot changed. Reopen Visual Grade to use the current frame.");
    if (hasVersionB(snapshot.frame) && !confirmedReplace) throw Problem("Confirm replacing Version B first.");
    if (proposal == snapshot.frame.grade) throw Problem("The grade hasn’t changed.");
    // No camera is allowed here, so this path cannot change a shot's camera conversion.
    Frame updated = frameWithVersionB(proposal, snapshot.frame, std::nullopt);
    recordUndo();
    replaceShot(selectedIndex(), std::move(updated));
    scheduleSaves();
    auto custom = customLookNames();
    view_.setShowCustom(std::find(custom.begin(), custom.end(), proposal.look) != custom.end());
    renderCurrent();
    refreshLookTiles();
    showMessage(withUndoHint("Saved to Version B · Ctrl+1 for A"));
}

// Works as all or nothing: new frames gather in kept, and the first shot that fails throws before
// the set is touched.
void Studio::saveShootGrades(const std::unordered_map<Url, Grade>& proposals, const ShootSnapshot& snapshot,
                             bool confirmedReplace, const std::optional<CameraInput::Prepared>& prepared) {
    if (!isShootSnapshotCurrent(snapshot))
        throw Problem("The shoot changed. Reopen the grade to review the current shots.");
    for (const auto& [url, grade] : proposals)
        if (std::none_of(snapshot.shots.begin(), snapshot.shots.end(), [&](const Frame& s) { return s.url == url; }))
            throw Problem("Some grades are outside the reviewed shots. Review the shoot again.");

    // Holds cameras only for frames that were really converted, and these become the allowedCamera
    // of their shots below.
    std::unordered_map<Url, std::string> preparedCameras;
    if (prepared)
        for (const auto& frame : prepared->frames)
            if (prepared->converted.contains(frame.url) && frame.grade.camera)
                preparedCameras.emplace(frame.url, *frame.grade.camera);

    std::unordered_map<Url, Frame> kept;
    for (const auto& shot : snapshot.shots) {
        auto proposal = proposals.find(shot.url);
        // Shots without a new grade drop out before the checks below, so an unavailable shot that
        // is not being changed does not block the others.
        if (proposal == proposals.end() || proposal->second == shot.grade) continue;
        if (shot.needsBalance || failures_.contains(shot.url) || isMissingLUT(shot))
            throw Problem("Exclude " + shot.url.lastPathComponent() + " or restore its source and LUTs first.");
        if (!confirmedReplace && hasVersionB(shot)) throw Problem("Confirm replacing existing Version B grades first.");
        std::optional<std::string> allowed;
        if (auto camera = preparedCameras.find(shot.url); camera != preparedCameras.end()) allowed = camera->second;
        kept.emplace(shot.url, frameWithVersionB(proposal->second, shot, allowed));
    }
    if (kept.empty()) throw Problem("Choose at least one shot with a new grade.");

    recordUndo();
    replaceShots(kept);
    scheduleSaves();
    // The reference gets no sample request here. If its own grade was saved, it is rendered again
    // just below.
    for (const auto& [url, frame] : kept)
        if (url != snapshot.reference) requestSample(frame);
    if (auto reference = kept.find(snapshot.reference); reference != kept.end()) {
        auto custom = customLookNames();
        view_.setShowCustom(std::find(custom.begin(), custom.end(), reference->second.grade.look) != custom.end());
        renderCurrent();
        refreshLookTiles();
    }
    showMessage(withUndoHint("Saved Version B for " + plural(kept.size())));
}

}  // namespace kelmo
