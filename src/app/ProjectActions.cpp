#include "app/ProjectActions.h"

#include "app/ProjectTitles.h"
#include "studio/Studio.h"

namespace kelmo {

ProjectActions ProjectActions::ofStudio(Studio& studio) {
    ProjectActions actions;
    // No long task, no look import, no open in progress, and no shot still preparing
    // unless the project waits to be continued.
    actions.canRunProjectCommand = [&studio] {
        if (studio.busy() || studio.importingLooks() || studio.openingProject()) return false;
        return studio.project()->needsResume || !studio.isPreparing();
    };
    actions.projectTitle = [&studio] {
        const auto& url = studio.project()->url;
        return url ? projectDisplayName(*url) : std::string(kUntitledProject);
    };
    return actions;
}

}  // namespace kelmo
