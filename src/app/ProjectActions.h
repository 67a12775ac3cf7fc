#pragma once
// The project commands that the shell's menus, toolbar and screens call, as
// operations handed to the shell: opening, saving and creating projects, returning
// to the welcome screen, clearing the set, revealing files, the document flush and
// the file-access bookkeeping. The studio grows these one at a time; an operation it
// does not offer yet stays empty, the items that call it stay disabled, and a shell
// step that needs it is skipped. Tests pass their own.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

class Studio;

struct ProjectActions {
    // The gate of every project command; also what enables their items.
    std::function<bool()> canRunProjectCommand;
    // Before something replaces the document: flushes, asks about unsaved changes;
    // true means go on.
    std::function<bool()> confirmLeavingProject;
    // "Untitled project" without a file, else the file's name without its extension.
    std::function<std::string()> projectTitle;
    std::function<void()> chooseProjectToOpen;
    std::function<void(const Url&)> openProject;
    std::function<void(bool keepCurrentSet)> newProject;
    std::function<bool()> saveProject;
    std::function<bool()> saveProjectAs;
    // Flushes the document, then shows the welcome screen.
    std::function<void()> returnHome;
    // Waits for the project write in flight and writes pending edits.
    std::function<void()> flushAutosave;
    std::function<void(const std::optional<Url>&)> removeAllShots;
    std::function<void(const Url&)> revealOriginal;
    // Shows one file selected in the file manager.
    std::function<void(const Url&)> revealFile;
    std::function<bool(const std::vector<Url>&)> openDroppedProject;
    // Stops every started file access (at quit).
    std::function<void()> stopAllFileAccess;

    // The operations the studio offers today.
    static ProjectActions ofStudio(Studio& studio);
};

}  // namespace kelmo
