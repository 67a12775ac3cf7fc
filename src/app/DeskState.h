#pragma once
// What the main window shows, decided from the studio's state: which of the four
// screens fills the content area, which overlay lies over it, whether the autosave
// banner and the toolbar's entries show, and the texts of the progress panel. Pure
// functions, so every state is tested without a window.
#include <cstddef>
#include <optional>
#include <string>

namespace kelmo {

class Studio;

enum class DeskContent { welcome, emptySet, nothing, editor };
enum class DeskOverlay { none, progress, activity, message };

struct DeskInputs {
    bool homeRequested = false, hasContent = false;
    std::size_t itemCount = 0;
    bool hasCurrent = false;
    bool busy = false, importingLooks = false, openingProject = false;
    bool hasMessage = false, hasSaveFailure = false;
};
DeskInputs deskInputs(const Studio& studio);

// The welcome screen while it is asked for or nothing is open; the empty-set screen
// for a project file without shots; nothing without a current shot; else the editor.
DeskContent deskContent(const DeskInputs& inputs);
// The progress panel of a long task, the indicator of an open or a look import, the
// status message, or none: the first that applies.
DeskOverlay deskOverlay(const DeskInputs& inputs);
bool showsAutosaveBanner(const DeskInputs& inputs);
// The toolbar's entries show exactly outside the welcome screen.
bool showsToolbarEntries(const DeskInputs& inputs);
// The content takes no input while a long task, a look import or an open runs.
bool contentDisabled(const DeskInputs& inputs);

// "Opening project…" while an open runs, else "Loading looks…".
std::string activityLabel(bool openingProject);
// "·  1 file" for one item, else "·  N files" (a middle dot and two spaces).
std::string fileCountText(std::size_t count);
// "Cancelling…" once Cancel was pressed, else the long task's title.
std::string progressTitle(bool cancelling, const std::optional<std::string>& busy);

}  // namespace kelmo
