/*
 * Builds the OpenPanel values shown when file access must be regained; nothing is displayed here,
 * and a field a function leaves unset keeps its default, so files stay choosable unless turned
 * off.
 */
#include "projects/AccessPanels.h"

namespace kelmo {

OpenPanel originalsAccessPanel(const std::string& fileName) {
    OpenPanel panel;
    panel.title = "Allow Access to Originals";
    panel.message = "Kelmo can\u2019t read " + fileName +
                    ". Choose the original files or folders in their saved locations. If photos or videos moved, "
                    "use Open Project to relink them.";
    panel.prompt = "Allow Access";
    panel.folders = true;
    panel.multiple = true;
    return panel;
}

OpenPanel linkedLUTsAccessPanel() {
    OpenPanel panel;
    panel.title = "Allow Access to Linked LUTs";
    panel.message = "Choose the original LUTs or their folders in their saved locations. If they moved, restore them first.";
    panel.prompt = "Allow Access";
    panel.folders = true;
    panel.multiple = true;
    // Narrows only the files offered; folders stay choosable beside them.
    panel.extensions = {"cube"};
    return panel;
}

OpenPanel lutFolderPanel(bool downloads) {
    OpenPanel panel;
    panel.title = downloads ? "Choose Downloads or a LUT Folder" : "Choose the Resolve LUT Folder";
    panel.message = "Kelmo will look for .cube files in this folder and its subfolders.";
    panel.prompt = "Use Folder";
    // Leaves folders as the sole choice, one at a time since multiple stays false;
    // grantLUTFolderAccess takes just the first URL.
    panel.files = false;
    panel.folders = true;
    return panel;
}

}  // namespace kelmo
