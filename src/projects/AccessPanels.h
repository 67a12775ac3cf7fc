#pragma once
// The open panels of regaining file access, as plain descriptions: what the panel
// says and what may be chosen. The document layer decides when one is shown; the
// application shows it modally and hands back what the user chose.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

struct OpenPanel {
    std::string title;
    std::string message;
    std::string prompt;           // the confirm button's title
    bool files = true;            // files may be chosen
    bool folders = false;         // folders may be chosen
    bool multiple = false;        // several items at once
    std::vector<std::string> extensions;  // the file types offered, lower case; empty: any file
    bool createFolders = true;    // the panel may make a new folder
    bool resolvesLinks = true;    // a chosen symbolic link is handed back as its target

    friend bool operator==(const OpenPanel&, const OpenPanel&) = default;
};

// Shows a panel modally on the main thread: the chosen URLs, or none when the user
// cancelled (an empty choice counts as cancelled).
using OpenPanelRunner = std::function<std::optional<std::vector<Url>>(const OpenPanel&)>;

// "Allow Access to Originals", naming the file that stays unreadable.
OpenPanel originalsAccessPanel(const std::string& fileName);
// "Allow Access to Linked LUTs": .cube files or their folders.
OpenPanel linkedLUTsAccessPanel();
// "Choose Downloads or a LUT Folder" (downloads) or "Choose the Resolve LUT Folder".
OpenPanel lutFolderPanel(bool downloads);

}  // namespace kelmo
