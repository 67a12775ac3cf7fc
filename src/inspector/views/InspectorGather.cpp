/*
 * Reads the studio into the plain record from which refresh() derives the panel, and carries
 * slider and reset edits back. An edit copies the current shot's grade, changes one field and
 * hands the whole copy to applyGrade(); the album's own grade is never written here. An empty
 * album has no current shot, so the list is tested before selectedIndex() is used.
 */
#include "inspector/views/InspectorGather.h"

#include "records/FileKinds.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// A frame whose balancing failed no longer counts as waiting, although it still needs balance;
// otherwise it would hold up the match for good.
bool waits(const Studio& studio, const Frame& frame) {
    return frame.needsBalance && !studio.failures().contains(frame.url);
}
}  // namespace

InspectorInputs gatherInspectorInputs(Studio& studio) {
    const ViewState& view = studio.view();
    const auto& items = studio.album().items;
    InspectorInputs in;
    in.hasSource = studio.source().has_value();
    in.loading = studio.loading();
    in.playing = view.playing();
    in.choosing = view.choosing();
    in.preparing = studio.isPreparing();
    in.canGrade = studio.canGradeCurrentShot();
    in.itemCount = items.size();
    in.selectionCount = studio.selectionCount();
    std::optional<Url> currentURL;
    if (!items.empty()) {
        const Frame& current = items[studio.selectedIndex()];
        currentURL = current.url;
        in.current = InspectorInputs::Current{current.url.lastPathComponent(), isClipFile(current.url.path()),
                                              current.grade};
    }
    if (view.choosing()) {
        // The marks, not the selection count: after a removal the current shot may
        // not be among them, and then every marked shot is a target.
        for (const Url& url : view.marked()) {
            auto index = studio.itemIndex(url);
            // A mark whose shot has left the album is neither a target nor something to wait for.
            if (!index) continue;
            if (url != currentURL) ++in.targetCount;
            if (waits(studio, items[*index])) in.matchWaits = true;
        }
    } else {
        // The size is unsigned, so an empty album is handled apart: 0 - 1 would wrap to a huge
        // count. Five shots give four targets.
        in.targetCount = items.empty() ? 0 : items.size() - 1;
        in.matchWaits = in.preparing;
    }
    in.customLooks = studio.customLookNames();
    in.showCustom = view.showCustom();
    in.matchTitle = studio.matchSelectionTitle();
    return in;
}

double currentAdjustment(const Studio& studio, AdjustmentField field) {
    const auto& items = studio.album().items;
    if (items.empty()) return defaultAdjustment(field);
    return adjustmentValue(items[studio.selectedIndex()].grade, field);
}

void commitAdjustment(Studio& studio, const AdjustmentSpec& spec, double value) {
    const auto& items = studio.album().items;
    Grade grade = items.empty() ? Grade{} : items[studio.selectedIndex()].grade;
    setAdjustmentValue(grade, spec.field, committedValue(spec, value));
    studio.applyGrade(grade, std::string(spec.label));
}

void resetAdjustment(Studio& studio, const AdjustmentSpec& spec) {
    commitAdjustment(studio, spec, defaultAdjustment(spec.field));
    studio.refreshLookTiles();
}

void stepAdjustment(Studio& studio, const AdjustmentSpec& spec, bool increment) {
    commitAdjustment(studio, spec, steppedValue(spec, currentAdjustment(studio, spec.field), increment));
    studio.refreshLookTiles();
}

void resetAllAdjustments(Studio& studio) { studio.applyGrade(Grade{}); }

}  // namespace kelmo
