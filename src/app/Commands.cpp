/*
 * Computes what every menu, toolbar and welcome entry shows from one record of the state. First
 * gatherCommandInputs copies what is needed out of the studio, its view state and the application;
 * then commandTable works on that record alone, so it can be run on made-up inputs. What never
 * changes, such as shortcuts and symbols, sits in a constant array. That array and the table's
 * states are both indexed by the value of the command, so the order of the enumeration ties them
 * together. Most entries combine a few shared conditions, and toolbar entries have other
 * conditions than the menu entries for the same act.
 */
#include "app/Commands.h"

#include "app/Kelmo.h"
#include "projects/ProjectNames.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {
using enum Command;
using enum CommandPlace;

// Shortcuts bind Ctrl where the Mac binds Command.
constexpr std::array<CommandSpec, kCommandCount> kSpecs = {{
    {askKelmo, help, "askKelmo", "Ctrl+?", "questionmark.bubble"},
    {thirdPartyNotices, help, "thirdPartyNotices", "", ""},
    {welcome, file, "welcome", "Ctrl+0", ""},
    {newProject, file, "newProject", "Ctrl+N", "plus"},
    {openProject, file, "openProject", "Ctrl+O", "folder"},
    {openRecent, file, "openRecent", "", ""},
    {addFiles, file, "addFiles", "Ctrl+I", ""},
    {autoCamera, file, "autoCamera", "", "", true},
    {saveProject, file, "saveProject", "Ctrl+S", ""},
    {saveProjectAs, file, "saveProjectAs", "Ctrl+Shift+S", ""},
    {saveInNewFolder, file, "saveInNewFolder", "", ""},
    {exportCurrent, file, "exportCurrent", "Ctrl+E", ""},
    {exportPicks, file, "exportPicks", "", ""},
    {exportSet, file, "exportSet", "Ctrl+Shift+E", ""},
    {clearSet, file, "clearSet", "", ""},
    {quit, file, "quit", "Ctrl+Q", ""},
    {undo, edit, "undo", "Ctrl+Z", ""},
    {redo, edit, "redo", "Ctrl+Shift+Z", ""},
    {pick, editShot, "pick", "F", "flag.fill"},
    {reject, editShot, "reject", "X", "xmark.circle"},
    {clearFlag, editShot, "clearFlag", "U", ""},
    {showOriginal, editShot, "showOriginal", "", ""},
    {videoTimeline, editShot, "videoTimeline", "Ctrl+Shift+T", ""},
    {denoise, editShot, "denoise", "D", ""},
    {crop, editShot, "crop", "C", ""},
    {masks, editShot, "masks", "M", ""},
    {trim, editShot, "trim", "T", ""},
    {browseLUTs, grade, "browseLUTs", "Ctrl+L", ""},
    {visualGrade, grade, "visualGrade", "Ctrl+Shift+G", ""},
    {gradeShoot, grade, "gradeShoot", "Ctrl+Alt+G", ""},
    {playPause, grade, "playPause", "Space", ""},
    {matchExposure, grade, "matchExposure", "", ""},
    {applyLook, grade, "applyLook", "", ""},
    {pin, grade, "pin", "P", ""},
    {previous, grade, "previous", "Left", ""},
    {next, grade, "next", "Right", ""},
    {versionA, grade, "versionA", "Ctrl+1", ""},
    {versionB, grade, "versionB", "Ctrl+2", ""},
    {selectShots, grade, "selectShots", "Ctrl+Shift+A", ""},
    {clipping, grade, "clipping", "J", ""},
    {whiteBalance, grade, "whiteBalance", "W", ""},
    {autoBalance, grade, "autoBalance", "Ctrl+B", ""},
    {compare, grade, "compare", "Ctrl+Shift+C", ""},
    {matchSet, grade, "matchSet", "Ctrl+Shift+M", ""},
    {resetGrade, grade, "resetGrade", "Ctrl+Shift+R", ""},
    {toolbarWelcome, toolbar, "toolbarWelcome", "", "house"},
    {toolbarProject, toolbar, "toolbarProject", "", ""},
    {toolbarOpenRecent, toolbar, "toolbarOpenRecent", "", ""},
    {showProject, toolbar, "showProject", "", ""},
    {saveStatus, toolbar, "saveStatus", "", ""},
    {toolbarAdd, toolbar, "toolbarAdd", "", "plus"},
    {navigator, toolbar, "navigator", "", ""},
    {previousShot, toolbar, "previousShot", "", "chevron.left"},
    {nextShot, toolbar, "nextShot", "", "chevron.right"},
    {toolbarUndo, toolbar, "toolbarUndo", "", "arrow.uturn.backward"},
    {toolbarRedo, toolbar, "toolbarRedo", "", "arrow.uturn.forward"},
    {toolbarAsk, toolbar, "toolbarAsk", "", "questionmark.bubble"},
    {toolbarCompare, toolbar, "toolbarCompare", "", "rectangle.split.2x1"},
    {toolbarExport, toolbar, "toolbarExport", "", "square.and.arrow.up"},
    {welcomeContinue, screen, "welcomeContinue", "", "arrow.right"},
    {welcomeNew, screen, "welcomeNew", "", "plus"},
    {welcomeOpen, screen, "welcomeOpen", "", "folder"},
}};

// Checked while compiling, because commandSpec indexes the array by command without searching. The
// spec of undo, for example, has to stand at index 16, after 2 help and 14 file commands. A
// forgotten spec is caught as well: the array then ends in a zeroed element whose command is
// askKelmo, value 0, which does not match its index.
constexpr bool specsInOrder() {
    for (std::size_t i = 0; i < kSpecs.size(); ++i)
        if (std::size_t(kSpecs[i].command) != i) return false;
    return true;
}
static_assert(specsInOrder(), "one spec per command, in the order of the enumeration");

// Takes the reasons to block rather than to allow, since the conditions below are written that
// way. It leaves visible and checked alone, which start as true and false, so entries that need
// other values assign them separately. A command never passed here would stay disabled with an
// empty title.
void set(CommandTable& table, Command command, std::string title, bool disabled, std::string help = {}) {
    CommandState& state = table[command];
    state.title = std::move(title);
    state.enabled = !disabled;
    state.help = std::move(help);
}
}  // namespace

// The reference points into constant data and stays valid for the whole run. The command must be a
// real enumerator, as the index is not checked.
const CommandSpec& commandSpec(Command command) { return kSpecs[std::size_t(command)]; }

// Works on the text of the shortcut: "F", "Space" and "Left" qualify, "Ctrl+Alt+G" does not, and a
// command without a shortcut does not either. Shift is not looked for, so a key with Shift alone
// would count as single.
bool isSingleKey(Command command) {
    std::string_view shortcut = commandSpec(command).shortcut;
    return !shortcut.empty() && shortcut.find("Ctrl+") == std::string_view::npos &&
           shortcut.find("Alt+") == std::string_view::npos;
}

// The base condition of the commands that work on the open set. A set put aside for the welcome
// screen still has content, which is why homeRequested is tested besides hasContent.
bool setCommandsDisabled(const CommandInputs& in) {
    return in.homeRequested || !in.hasContent || in.modalBusy || in.busy || in.importingLooks;
}

// Says nothing about missing content or the welcome screen, because commandTable hides the
// toolbar's entries in those cases.
bool toolbarBlocked(const CommandInputs& in) { return in.busy || in.importingLooks || in.openingProject; }

// saveStatusText picks from these by index, so the order here and the numbers there must change
// together.
const std::array<const char*, 4> kSaveStatusWords = {"Save As…", "Save…", "Saving…", "Saved"};

// The order of the tests is the priority: a failed save outranks everything, then a missing file.
// Edits that still wait already read as "Saving…", so a saved project with unsaved changes and no
// save running gives word 2, not "Saved". gatherCommandInputs relies on this order when it skips
// the question about unsaved changes.
std::string saveStatusText(const CommandInputs& in) {
    if (in.hasSaveFailure) return kSaveStatusWords[0];
    if (!in.hasProjectFile) return kSaveStatusWords[1];
    if (in.savingProject || in.hasUnsavedChanges) return kSaveStatusWords[2];
    return kSaveStatusWords[3];
}

// Tests failure and missing file in the same order as saveStatusText, so the tooltip always
// explains the word shown. After a failure it is the reason itself.
std::string saveStatusHelp(const CommandInputs& in) {
    if (in.hasSaveFailure) return in.saveFailure;
    if (!in.hasProjectFile) return "Choose a project file to start autosaving  Ctrl+S";
    return "Autosave is on. Save now  Ctrl+S";
}

// The index counts from zero and is not checked against the count. The table asks for this text
// only when there is a current shot, so "1 of 0" does not come up.
std::string navigatorPosition(std::size_t selectedIndex, std::size_t itemCount) {
    return "·  " + std::to_string(selectedIndex + 1) + " of " + std::to_string(itemCount);
}

// Sets every command once, group by group, from the conditions computed at the top. Indexes and
// counts are unsigned, so the next-shot test adds one to the index instead of subtracting from the
// count, which would wrap for an empty set. With 12 items and index 11 it compares 12 >= 12 and
// disables the entry.
CommandTable commandTable(const CommandInputs& in) {
    CommandTable t;
    const bool setOff = setCommandsDisabled(in);
    // Has no test for content or the welcome screen, so New and Open work with nothing open. The
    // save commands add their own test for content.
    const bool projectBlocked = !in.canRunProjectCommand || in.modalBusy;
    const bool noCurrent = !in.hasCurrent;
    const bool setEmpty = in.itemCount == 0;
    const bool blocked = toolbarBlocked(in);
    const auto& offered = in.offered;

    // Help.
    set(t, askKelmo, "Ask Kelmo…", in.busy || in.importingLooks || in.modalBusy || in.presentExport);
    set(t, thirdPartyNotices, "Third-Party Notices", false);
    // Left enabled and hidden instead; CommandRunner::run tests both flags, so the hidden entry
    // cannot be run.
    t[thirdPartyNotices].visible = in.hasNotices;

    // File.
    set(t, welcome, "Welcome to Kelmo", setOff || !offered.returnHome);
    set(t, newProject, "New Project…", projectBlocked);
    set(t, openProject, "Open Project…", projectBlocked);
    set(t, openRecent, "Open Recent", in.recentProjects.empty() || projectBlocked);
    set(t, addFiles, "Add Photos or Clips…", in.modalBusy || in.busy || in.importingLooks);
    set(t, autoCamera, "Convert detected log clips to Rec.709", in.busy);
    t[autoCamera].checked = in.autoCamera;
    set(t, saveProject, "Save Project", !in.hasContent || projectBlocked);
    set(t, saveProjectAs, "Save Project As…", !in.hasContent || projectBlocked);
    set(t, saveInNewFolder, "Save in New Folder…", setEmpty || projectBlocked);
    set(t, exportCurrent, "Export Current…", !in.hasPreview || setOff);
    set(t, exportPicks, "Export Picks…", setOff || in.pickCount == 0);
    set(t, exportSet, in.choosing ? "Export Selection…" : "Export Set…", setEmpty || setOff);
    set(t, clearSet, "Clear Set", setEmpty || setOff);
    set(t, quit, "Quit", false);

    // Edit.
    const bool historyOff = in.busy || in.modalBusy || in.importingLooks || in.homeRequested;
    set(t, undo, "Undo", !in.canUndo || historyOff);
    set(t, redo, "Redo", !in.canRedo || historyOff);

    // Edit Shot: a block about the current shot and a block of the grading sheets.
    const bool shotBlock = setOff || noCurrent;
    set(t, pick, "Pick", shotBlock);
    set(t, reject, "Reject", shotBlock);
    set(t, clearFlag, "Clear Flag", shotBlock || !in.currentHasFlag);
    set(t, showOriginal, "Show Original in Files", shotBlock);
    set(t, videoTimeline, "Video Timeline…", setOff || !in.canOpenTimeline);
    // The sheets ask whether the current shot can be graded, which is a separate question from
    // whether there is one. Trim further needs a clip.
    const bool sheetBlock = setOff || !in.canGradeCurrentShot;
    set(t, denoise, "Denoise…", sheetBlock);
    set(t, crop, "Crop and Straighten…", sheetBlock);
    set(t, masks, "Local Masks…", sheetBlock);
    set(t, trim, "Trim Clip…", sheetBlock || !in.currentIsClip);

    // Grade.
    set(t, browseLUTs, "Browse LUTs…", setOff || noCurrent || in.loading);
    set(t, visualGrade, "Visual Grade…", !in.canGradeCurrentShot || setOff);
    set(t, gradeShoot, "Grade Shoot…", in.itemCount <= 1 || !in.canGradeCurrentShot || in.isPreparing || setOff);
    set(t, playPause, in.playing ? "Pause" : "Play", !in.currentIsClip || in.busy || in.loading || setOff);
    // Matching needs a reference and at least one other shot, so one selected shot is too few and
    // two are enough.
    const bool matchOff = in.selectionCount < 2 || in.playing || in.loading || in.busy || setOff;
    set(t, matchExposure, "Match Exposure Only", matchOff);
    set(t, applyLook, "Apply Look Only", matchOff);
    set(t, pin, in.pinActive ? "Unpin Preview" : "Pin Preview", setOff || !in.pinAvailable);
    set(t, previous, "Previous", setOff);
    set(t, next, "Next", setOff);
    // Asks for a source, not merely a current shot. The entries that must also wait for playback
    // to stop add in.playing themselves.
    const bool gradeBlock = !in.hasSource || in.busy || in.loading || setOff;
    set(t, versionA, "Version A", gradeBlock);
    set(t, versionB, "Version B", gradeBlock);
    set(t, selectShots, "Select Shots", gradeBlock);
    set(t, clipping, "Clipping Warnings", gradeBlock || in.playing);
    set(t, whiteBalance, "White Balance Picker", gradeBlock || in.playing);
    set(t, autoBalance, "Auto Balance", gradeBlock || in.playing);
    set(t, compare, "Compare", gradeBlock);
    set(t, matchSet, in.matchTitle, gradeBlock || in.selectionCount < 2 || in.playing);
    set(t, resetGrade, "Reset Grade", gradeBlock);

    // The toolbar: present only while a project or set is open and not put aside.
    const bool shown = !in.homeRequested && in.hasContent;
    set(t, toolbarWelcome, "Welcome", blocked || !offered.returnHome, "Return to the welcome screen  Ctrl+0");
    set(t, toolbarProject, "Project", blocked, in.projectTitle);
    set(t, toolbarOpenRecent, "Open Recent", !in.canRunProjectCommand);
    set(t, showProject, "Show Project in Files", false);
    set(t, saveStatus, saveStatusText(in), !(in.canRunProjectCommand && in.hasContent),
        saveStatusHelp(in));
    set(t, toolbarAdd, "Add", blocked, "Add files or a folder  Ctrl+I");
    set(t, navigator, in.currentName, blocked);
    set(t, previousShot, "Previous shot", blocked || in.selectedIndex == 0, "Previous shot  ←");
    set(t, nextShot, "Next shot", blocked || in.selectedIndex + 1 >= in.itemCount, "Next shot  →");
    set(t, toolbarUndo, "Undo", blocked || !in.canUndo, "Undo  Ctrl+Z");
    set(t, toolbarRedo, "Redo", blocked || !in.canRedo, "Redo  Ctrl+Shift+Z");
    set(t, toolbarAsk, "Ask Kelmo", blocked, "Ask Kelmo about grading  Ctrl+?");
    set(t, toolbarCompare, "Compare", blocked || !in.hasPreview, "Compare with original  Ctrl+Shift+C");
    t[toolbarCompare].checked = in.comparing;
    set(t, toolbarExport, "Export", blocked || setEmpty, "Choose files, format and destination");
    // Walks the enumeration from toolbarWelcome to toolbarExport, so a new toolbar command must be
    // declared between these two to be hidden with the rest. It overwrites the visible flag of the
    // whole range, which is why the narrower rules have to follow it.
    for (std::size_t i = std::size_t(toolbarWelcome); i <= std::size_t(toolbarExport); ++i) t.states[i].visible = shown;
    // Each narrower rule repeats shown, or its entry would reappear while the toolbar is hidden.
    t[toolbarOpenRecent].visible = shown && !in.recentProjects.empty();
    t[showProject].visible = shown && in.hasProjectFile;
    t[navigator].visible = shown && in.hasCurrent;
    // The arrows come and go with the navigator, and at either end of the set they are disabled
    // rather than hidden.
    t[previousShot].visible = t[nextShot].visible = t[navigator].visible;

    // The welcome screen.
    set(t, welcomeContinue, "Continue", false, "Continue " + in.projectTitle);
    // Never disabled, so visibility alone decides whether there is something to continue.
    t[welcomeContinue].visible = in.hasContent;
    set(t, welcomeNew, "New project", !in.canRunProjectCommand,
        "Create a named folder and project file  Ctrl+N");
    set(t, welcomeOpen, "Open project", !in.canRunProjectCommand,
        "Open a saved Kelmo project  Ctrl+O");

    t.recent.reserve(in.recentProjects.size());
    for (const Url& url : in.recentProjects) t.recent.push_back({url, projectTitle(url), url.path()});
    // Without a current shot the navigator's texts stay empty; an index into an empty set would
    // have no meaning.
    if (in.hasCurrent) {
        t.navigator.fileName = in.currentName;
        t.navigator.projectTitle = in.projectTitle;
        t.navigator.position = navigatorPosition(in.selectedIndex, in.itemCount);
        t.navigator.help = in.projectTitle + "\n" + in.currentName;
    }
    return t;
}

// Copies texts and lists into the record, so it stays valid when the studio changes afterwards. It
// is a snapshot: later changes show only after gathering again.
CommandInputs gatherCommandInputs(Kelmo& kelmo, bool hasNotices) {
    Studio& studio = kelmo.studio();
    const ViewState& view = studio.view();
    const ProjectActions& actions = kelmo.actions();
    CommandInputs in;
    in.homeRequested = studio.homeRequested();
    in.hasContent = studio.hasContent();
    in.busy = studio.busy().has_value();
    in.importingLooks = studio.importingLooks();
    in.openingProject = studio.openingProject();
    in.canUndo = studio.canUndo();
    in.canRedo = studio.canRedo();
    in.savingProject = studio.savingProject();
    // The project is expected to exist even when no set is open; what can be missing is its url
    // and its save failure.
    const ProjectFile& project = *studio.project();
    in.hasProjectFile = project.url.has_value();
    // The flag comes from the optional itself, so a failure with an empty text still counts as a
    // failure.
    in.hasSaveFailure = project.saveFailure.has_value();
    if (in.hasSaveFailure) in.saveFailure = *project.saveFailure;
    // Only the save word of a saved, idle project asks whether edits wait.
    if (in.hasProjectFile && !in.hasSaveFailure && !in.savingProject) in.hasUnsavedChanges = studio.hasUnsavedChanges();
    const auto& items = studio.album().items;
    in.itemCount = items.size();
    in.selectedIndex = studio.selectedIndex();
    in.pickCount = studio.pickCount();
    in.selectionCount = studio.selectionCount();
    // Any item at all means there is a current one. The studio has to keep selectedIndex below the
    // item count whenever the set is not empty, because the index is used below without a check.
    in.hasCurrent = !items.empty();
    if (in.hasCurrent) {
        const Frame& current = items[in.selectedIndex];
        in.currentName = current.url.lastPathComponent();
        in.currentIsClip = isClipFile(current.url.path());
        in.currentHasFlag = current.flag.has_value();
    }
    in.hasSource = studio.source().has_value();
    in.hasPreview = studio.preview().has_value();
    in.loading = studio.loading();
    in.playing = view.playing();
    in.choosing = view.choosing();
    in.comparing = view.comparing();
    in.picking = view.picking();
    in.showClipping = view.showClipping();
    in.canGradeCurrentShot = studio.canGradeCurrentShot();
    in.isPreparing = studio.isPreparing();
    in.canOpenTimeline = studio.canOpenTimeline();
    in.autoCamera = studio.autoCamera();
    in.presentExport = view.presentExport();
    in.matchTitle = studio.matchSelectionTitle();
    in.recentProjects = studio.recentProjects();
    in.modalBusy = kelmo.isModalBusy();
    in.canRunProjectCommand = kelmo.canRunProjectCommand();
    in.projectTitle = kelmo.projectTitle();
    in.hasNotices = hasNotices;
    // Only whether the operation is set gets recorded. The table then disables both Welcome
    // entries when it is missing, and the runner never gets to call it.
    in.offered.returnHome = bool(actions.returnHome);
    in.pinActive = kelmo.pin().isActive();
    in.pinAvailable = kelmo.pin().isAvailable(studio);
    return in;
}

}  // namespace kelmo
