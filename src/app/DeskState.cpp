/*
 * Turns the studio's state into the main window's choices in two steps: deskInputs copies what
 * matters into a plain struct, and the other functions decide from that struct or from plain
 * arguments. Where several conditions hold, the order of the ifs is the priority.
 */
#include "app/DeskState.h"

#include "studio/Studio.h"

namespace kelmo {

DeskInputs deskInputs(const Studio& studio) {
    DeskInputs in;
    in.homeRequested = studio.homeRequested();
    in.hasContent = studio.hasContent();
    in.itemCount = studio.album().items.size();
    in.hasCurrent = in.itemCount > 0;
    in.busy = studio.busy().has_value();
    in.importingLooks = studio.importingLooks();
    in.openingProject = studio.openingProject();
    in.hasMessage = studio.message().has_value();
    // Reads through project() even when nothing is open, so it must not be null whenever this
    // runs.
    in.hasSaveFailure = studio.project()->saveFailure.has_value();
    return in;
}

DeskContent deskContent(const DeskInputs& in) {
    if (in.homeRequested || !in.hasContent) return DeskContent::welcome;
    if (in.itemCount == 0) return DeskContent::emptySet;
    if (!in.hasCurrent) return DeskContent::nothing;
    return DeskContent::editor;
}

// With a task busy and a message set, the result is progress; the message gets its turn once no
// work is running.
DeskOverlay deskOverlay(const DeskInputs& in) {
    if (in.busy) return DeskOverlay::progress;
    if (in.importingLooks || in.openingProject) return DeskOverlay::activity;
    if (in.hasMessage) return DeskOverlay::message;
    return DeskOverlay::none;
}

bool showsAutosaveBanner(const DeskInputs& in) { return !in.homeRequested && in.hasContent && in.hasSaveFailure; }

bool showsToolbarEntries(const DeskInputs& in) { return !in.homeRequested && in.hasContent; }

// True exactly when deskOverlay gives progress or activity, so a new kind of blocking work belongs
// in both.
bool contentDisabled(const DeskInputs& in) { return in.busy || in.importingLooks || in.openingProject; }

std::string activityLabel(bool openingProject) { return openingProject ? "Opening project…" : "Loading looks…"; }

std::string fileCountText(std::size_t count) {
    return "·  " + std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string progressTitle(bool cancelling, const std::optional<std::string>& busy) {
    return cancelling ? "Cancelling…" : busy.value_or("");
}

}  // namespace kelmo
