#pragma once
// The one command table of the window: every menu item and toolbar entry, with its
// title, help text, shortcut, enabled, checked and visible state. What a command
// shows is a pure function of a small record of the state (CommandInputs), gathered
// from the studio and the application on every change; menus and toolbar only copy
// the table onto their widgets, so both always agree with the state and with each
// other.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

class Kelmo;

enum class Command : std::uint8_t {
    // Help menu.
    askKelmo, thirdPartyNotices,
    // File menu.
    welcome, newProject, openProject, openRecent, addFiles, autoCamera, saveProject, saveProjectAs,
    saveInNewFolder, exportCurrent, exportPicks, exportSet, clearSet, quit,
    // Edit menu.
    undo, redo,
    // Edit Shot menu.
    pick, reject, clearFlag, showOriginal, videoTimeline, denoise, crop, masks, trim,
    // Grade menu.
    browseLUTs, visualGrade, gradeShoot, playPause, matchExposure, applyLook, pin, previous, next,
    versionA, versionB, selectShots, clipping, whiteBalance, autoBalance, compare, matchSet, resetGrade,
    // The toolbar, which has rules of its own.
    toolbarWelcome, toolbarProject, toolbarOpenRecent, showProject, saveStatus, toolbarAdd, navigator,
    previousShot, nextShot, toolbarUndo, toolbarRedo, toolbarAsk, toolbarCompare, toolbarExport,
    // The buttons of the welcome screen.
    welcomeContinue, welcomeNew, welcomeOpen,
};
inline constexpr std::size_t kCommandCount = std::size_t(Command::welcomeOpen) + 1;

// What does not change: where the command lives and how it is reached.
enum class CommandPlace : std::uint8_t { help, file, edit, editShot, grade, toolbar, screen };
struct CommandSpec {
    Command command;
    CommandPlace place;
    const char* name;      // a stable identifier ("pick", "toolbarUndo")
    const char* shortcut;  // Qt's portable key text ("Ctrl+Shift+T", "F"), or ""
    const char* symbol;    // the symbol drawn beside the title, or ""
    bool checkable = false;
};
const CommandSpec& commandSpec(Command command);
// A shortcut of one key without Ctrl or Alt: inactive while a text field has focus.
bool isSingleKey(Command command);

// The state the table is computed from. Gathering it is cheap (counts and flags the
// studio keeps cached), so it runs on every change.
struct CommandInputs {
    // The studio.
    bool homeRequested = false, hasContent = false, busy = false, importingLooks = false, openingProject = false;
    bool canUndo = false, canRedo = false, savingProject = false, hasUnsavedChanges = false;
    bool hasProjectFile = false;
    std::string saveFailure;  // empty: none
    bool hasSaveFailure = false;
    std::size_t itemCount = 0, selectedIndex = 0, pickCount = 0, selectionCount = 0;
    bool hasCurrent = false, currentIsClip = false, currentHasFlag = false;
    std::string currentName;  // the current shot's file name
    bool hasSource = false, hasPreview = false, loading = false, playing = false;
    bool choosing = false, comparing = false, picking = false, showClipping = false;
    bool canGradeCurrentShot = false, isPreparing = false, canOpenTimeline = false, autoCamera = true;
    bool presentExport = false;
    std::string matchTitle;  // "Match selection (3)" while choosing, else "Match set"
    std::vector<Url> recentProjects;
    // The application.
    bool modalBusy = false;
    bool canRunProjectCommand = false;
    std::string projectTitle;
    bool hasNotices = false;  // the notices file is among the resources
    // The pinned still: one is pinned or rendering; the pin commands may run.
    bool pinActive = false, pinAvailable = false;
    // Whether the replaceable operations of the shell are there (see ProjectActions).
    struct Offered {
        bool returnHome = false;
    } offered;
};

struct CommandState {
    std::string title;
    std::string help;  // tooltip; empty: none
    bool enabled = false;
    bool visible = true;
    bool checked = false;
};

struct RecentEntry {
    Url url;
    std::string title;  // Trip for Trip.kelmo, Trip.kelmo.json and Trip.json
    std::string path;   // the help text
};

// The shot navigator's two lines.
struct NavigatorText {
    std::string fileName;
    std::string projectTitle;
    std::string position;  // "·  3 of 12"
    std::string help;      // the project title, a line break, the file name
};

struct CommandTable {
    std::array<CommandState, kCommandCount> states;
    std::vector<RecentEntry> recent;
    NavigatorText navigator;
    const CommandState& operator[](Command command) const { return states[std::size_t(command)]; }
    CommandState& operator[](Command command) { return states[std::size_t(command)]; }
};

// The pure function: the whole table from the inputs.
CommandTable commandTable(const CommandInputs& inputs);
// The inputs as the studio and the application stand now.
CommandInputs gatherCommandInputs(Kelmo& kelmo, bool hasNotices);

// Conditions the toolbar and screens share with the table.
bool setCommandsDisabled(const CommandInputs& inputs);
bool toolbarBlocked(const CommandInputs& inputs);
// "Save As…", "Save…", "Saving…" or "Saved", and the save button's help text.
std::string saveStatusText(const CommandInputs& inputs);
extern const std::array<const char*, 4> kSaveStatusWords;  // every word the first can give
std::string saveStatusHelp(const CommandInputs& inputs);
// "·  3 of 12" for the third of twelve items (a middle dot and two spaces).
std::string navigatorPosition(std::size_t selectedIndex, std::size_t itemCount);

}  // namespace kelmo
