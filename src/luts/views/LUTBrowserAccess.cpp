/*
 * Forwards the LUT browser's requests to the studio, and turns a cancelled file panel into an
 * empty list so that callers have no exception to handle.
 */
#include "luts/views/LUTBrowserAccess.h"

#include "studio/Studio.h"

namespace kelmo {

std::optional<Url> StudioLUTBrowserAccess::grantLUTFolderAccess(bool downloads, bool ask) {
    return studio_.grantLUTFolderAccess(downloads, ask);
}

void StudioLUTBrowserAccess::rememberFileAccess(const std::vector<Url>& urls) {
    studio_.rememberFileAccess(urls, false);
}

std::vector<Url> StudioLUTBrowserAccess::choosePreviewFiles() {
    ProjectDialogs* dialogs = studio_.dialogs();
    // Without dialogs the result is the same empty list as after a cancel, so callers cannot tell
    // the two apart.
    if (!dialogs) return {};
    try {
        return dialogs->choose(OpenPanel{.title = "Preview LUTs",
                                         .prompt = "Preview",
                                         .files = true,
                                         .folders = false,
                                         .multiple = true,
                                         .extensions = {"cube"}});
    } catch (const Cancelled&) {
        return {};
    }
}

}  // namespace kelmo
