#pragma once
// What the studio knows of the project file behind the open document. Held by
// reference and paired with each undo snapshot, so one object may stand in several.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/Frame.h"
#include "timeline/model/TimelineMix.h"
#include "platform/core/Date.h"
#include "platform/core/Url.h"
#include "projects/ProjectRevision.h"
#include "projects/Session.h"
#include "timeline/model/TimelineCanvas.h"

namespace kelmo {

class ProjectFile {
public:
    std::optional<Url> url;          // none while never saved to or opened from a file
    std::optional<Date> modified;    // as last read after an open or a save
    std::optional<ProjectRevision> revision;
    std::optional<std::string> saveFailure;  // autosave is stopped, and this says why
    std::uint64_t snapshotID = 0;    // raised each time the saved parts change
    // The saved parts. The items share their frames with the document they were
    // taken from, so comparing them with a later document visits only what changed.
    std::optional<ShotList> savedItems;
    std::optional<std::vector<TimelineCut>> savedTimeline;
    std::optional<TimelineMix> savedMix;
    std::optional<TimelineCanvas> savedCanvas;
    bool needsResume = false;  // restored at start-up, still to regain file access

    static std::shared_ptr<ProjectFile> make() { return std::make_shared<ProjectFile>(); }
};

using ProjectFileRef = std::shared_ptr<ProjectFile>;

}  // namespace kelmo
