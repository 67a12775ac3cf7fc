// The Denoise sheet's result: noise reduction, retained detail and the temporal amount
// for the sheet's target shots, checked against the document the sheet saw and stored
// as one undo step.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Problem.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"
#include "studio/UndoHint.h"

namespace kelmo {

namespace {
bool inPercentRange(double value) { return value >= 0 && value <= 100; }  // false for NaN

// An amount as stored: absent at or below zero, at most 100.
std::optional<double> storedAmount(double value) {
    if (!(value > 0)) return std::nullopt;
    return std::min(value, 100.0);
}
}  // namespace

// Every check comes before the first change, so a refused call throws and leaves the document as
// it was.
void Studio::applyDenoise(std::optional<double> temporal, const std::vector<Frame>& targets,
                          const GradeSnapshot& snapshot, double reduction, double detail) {
    if (!isGradeSnapshotCurrent(snapshot) || !inPercentRange(reduction) || !inPercentRange(detail) ||
        (temporal && !inPercentRange(*temporal)))
        throw Problem(kReopenDenoise);

    const Problem unavailable(kDenoiseUnavailable);
    std::unordered_set<Url> urls;
    // A shot listed twice is refused.
    for (const Frame& target : targets)
        if (!urls.insert(target.url).second) throw unavailable;
    if (!urls.contains(snapshot.frame.url)) throw unavailable;
    std::size_t matched = 0;
    // Walks the document in its own order, so the targets must come in that order and equal the
    // stored frames. In a document A, B, C the targets A, C pass, while C, A throw at A.
    for (const Frame& item : album_.items) {
        if (!urls.contains(item.url)) continue;
        if (matched >= targets.size() || !(targets[matched] == item)) throw unavailable;
        ++matched;
    }
    // Fewer matches than targets means that a target is no longer in the document.
    if (matched != targets.size()) throw unavailable;
    for (const Frame& target : targets)
        if (target.needsBalance || failures_.contains(target.url)) throw unavailable;

    const std::optional<double> newReduction = storedAmount(reduction);
    std::optional<double> newDetail;
    // Retained detail is kept only beside a reduction, and 50 is stored as absent.
    if (reduction != 0 && detail != 50) newDetail = std::min(detail, 100.0);
    const std::optional<double> newTemporal = temporal ? storedAmount(*temporal) : std::nullopt;

    std::unordered_map<Url, Frame> changed;
    for (const Frame& target : targets) {
        Frame frame = target;
        frame.grade.reduction = newReduction;
        frame.grade.retainedDetail = newDetail;
        // An absent `temporal` leaves the clips' amounts alone, whereas 0 clears them. Photos
        // among the targets keep what they have.
        if (temporal && isClipFile(frame.url.path())) frame.grade.temporalAmount = newTemporal;
        if (!(frame.grade == target.grade)) changed.emplace(frame.url, std::move(frame));
    }
    // When no grade differs, no undo step is recorded.
    if (changed.empty()) return;

    recordUndo();
    replaceShots(changed);
    scheduleSaves();
    // The sheet's own shot is left out of the sample requests; renderCurrent() follows for the
    // shown shot.
    for (const auto& [url, frame] : changed)
        if (url != snapshot.frame.url) requestSample(frame);
    renderCurrent();
    refreshLookTiles();
    showMessage(withUndoHint("Noise reduction updated"));
}

}  // namespace kelmo
