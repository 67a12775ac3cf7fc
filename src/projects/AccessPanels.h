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

// Choosing existing files, folders or both.
struct OpenPanel {
    std::string title;
    std::optional<std::string> prompt;   // the default button; none: the platform's own
    std::optional<std::string> message;  // a line beside the files
    bool files = true;                   // files can be chosen
    bool folders = false;                // folders can be chosen
    bool multiple = false;               // several at a time
    std::vector<std::string> extensions;  // of the files offered, lower case; empty: any file
    bool createFolders = true;           // the panel may make a new folder
    bool resolvesLinks = true;           // a chosen symbolic link is handed back as its target

    friend bool operator==(const OpenPanel&, const OpenPanel&) = default;
};

// Shows a panel modally on the main thread and returns the chosen URLs; throws
// Cancelled when the user cancels.
using OpenPanelRunner = std::function<std::vector<Url>(const OpenPanel&)>;

// "Allow Access to Originals", naming the file that stays unreadable.
OpenPanel originalsAccessPanel(const std::string& fileName);
// "Allow Access to Linked LUTs": .cube files or their folders.
OpenPanel linkedLUTsAccessPanel();
// "Choose Downloads or a LUT Folder" (downloads) or "Choose the Resolve LUT Folder".
OpenPanel lutFolderPanel(bool downloads);

}  // namespace kelmo
