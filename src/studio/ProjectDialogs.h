#pragma once
// The panels and alerts of the studio's commands, as operations it calls: each
// shows its window modally and answers, and a panel the user cancels throws
// Cancelled. The application shows them with Qt's file dialog and message box;
// tests answer them from a script.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"
#include "projects/AccessPanels.h"
#include "projects/OriginalRelink.h"

namespace kelmo {

// Naming a file to write; an existing file chosen there is to be replaced.
struct SavePanel {
    std::string title;
    std::string message;
    std::string suggestedName;            // "Trip.kelmo"
    std::vector<std::string> extensions;  // lower case; the first is added to a bare name
};

// Choosing the folder a new project folder goes into, with the "Project name" row.
struct FolderPanel {
    std::string title;
    std::string message;
    std::string prompt;  // the default button
    std::string name;    // what the name field shows when the panel opens
};

struct FolderChoice {
    Url folder;
    std::string name;  // the name field's text as the user left it
};

// A question with buttons in order; the answer is the position of the one pressed.
struct Alert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;
    std::optional<std::size_t> cancelButton;       // the one Escape presses
    std::optional<std::size_t> destructiveButton;  // shown as destroying something
    // A scrolling, read-only text below the informative text (380 × 154 points, in
    // the small system font), under its accessibility label; none: no such text.
    std::optional<std::string> details;
    std::string detailsLabel;
};

class ProjectDialogs {
public:
    virtual ~ProjectDialogs() = default;
    virtual std::vector<Url> choose(const OpenPanel& panel) = 0;
    virtual Url chooseSaveLocation(const SavePanel& panel) = 0;
    virtual FolderChoice chooseProjectFolder(const FolderPanel& panel) = 0;
    virtual std::size_t ask(const Alert& alert) = 0;
};

// The access panels and the three relink questions, asked through the dialogs; with
// none, every one counts as cancelled.
OpenPanelRunner openPanelRunner(ProjectDialogs* dialogs);
OriginalRelink::Dialogs relinkDialogs(ProjectDialogs* dialogs);

}  // namespace kelmo
