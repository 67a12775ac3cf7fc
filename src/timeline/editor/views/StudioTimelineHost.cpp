/*
 * Forwards the timeline editor's questions and results to the Studio, which keeps the state;
 * nothing is cached here, so each call sees the current project. Only the export folder involves
 * more, as it may open panels over the window.
 */
#include "timeline/editor/views/StudioTimelineHost.h"

#include "delivery/views/QtDestinationDialogs.h"
#include "studio/Studio.h"

namespace kelmo {

StudioTimelineHost::StudioTimelineHost(Studio& studio, QWidget* panels) : studio_(studio), panels_(panels) {}

const Session& StudioTimelineHost::album() const { return studio_.album(); }

bool StudioTimelineHost::choosing() const { return studio_.view().choosing(); }

// Copies the marked addresses into a vector, so later changes to the marking do not affect the
// caller's list.
std::vector<Url> StudioTimelineHost::marked() const {
    const auto& marked = studio_.view().marked();
    return {marked.begin(), marked.end()};
}

SharedCubeLibrary StudioTimelineHost::library() const { return studio_.sharedLibrary(); }

bool StudioTimelineHost::isMissingLUT(const Frame& frame) const { return studio_.isMissingLUT(frame); }

std::string StudioTimelineHost::projectTitle() const { return studio_.projectTitle(); }

// Empty without a project, and also when the project has no address yet.
std::optional<Url> StudioTimelineHost::projectURL() const {
    return studio_.project() ? studio_.project()->url : std::nullopt;
}

void StudioTimelineHost::updateTimeline(const std::vector<TimelineCut>& cuts, const std::vector<TimelineLevel>& levels,
                                        const std::vector<TimelineSound>& sounds, const TimelineCanvas& canvas,
                                        double master) {
    studio_.updateTimeline(cuts, levels, sounds, canvas, master);
}

void StudioTimelineHost::rememberFileAccess(const std::vector<Url>& urls, bool writable) {
    studio_.rememberFileAccess(urls, writable);
}

std::optional<Url> StudioTimelineHost::exportFolder(const ExportDestination& destination, bool elsewhere) {
    Studio* studio = &studio_;
    QtDestinationDialogs dialogs(panels_, [studio](const Url& folder) { studio->rememberFileAccess({folder}, true); });
    // Asking for another place always goes through choose(), while prepare() starts from the given
    // destination. A panel can run the event loop, during which the parent may be destroyed; the
    // QPointer then reads null, hence the check below.
    std::optional<Url> folder =
        elsewhere ? destination.choose(dialogs, true, std::nullopt) : destination.prepare(dialogs);
    // The keys go back to the sheet once the panel is gone.
    if (panels_ && panels_->isVisible()) panels_->activateWindow();
    return folder;
}

}  // namespace kelmo
