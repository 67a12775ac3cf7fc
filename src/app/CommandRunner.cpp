/*
 * Turns a chosen command into calls on the studio, its view state or the application. The run
 * method looks the command up in a fresh table, refuses it when disabled or hidden, and then goes
 * through one switch in which entries of the menus, the toolbar and the welcome screen that mean
 * the same act share a case. Starting a project and adding files take several steps and have
 * methods of their own, which ask the studio again before a set is replaced. The application is
 * held by reference and must outlive the runner.
 */
#include "app/CommandRunner.h"

#include "app/Kelmo.h"
#include "platform/dispatch/Cancellation.h"

namespace kelmo {

CommandRunner::CommandRunner(Kelmo& kelmo, Environment environment)
    : kelmo_(kelmo), environment_(std::move(environment)) {}

// Gathered and computed on each call with nothing cached, so two calls in a row may differ when
// the state changed in between.
CommandTable CommandRunner::table() const { return commandTable(gatherCommandInputs(kelmo_, hasNotices())); }

bool CommandRunner::run(Command command) {
    const CommandState state = table()[command];
    // Both flags count. The notices entry, for one, is enabled in every state, and only its
    // visible flag holds it back when there is no notices path.
    if (!state.enabled || !state.visible) return false;
    Studio& studio = kelmo_.studio();
    ViewState& view = studio.view();
    using enum Command;
    switch (command) {
        case askKelmo:
        case toolbarAsk: kelmo_.openHelp(); break;
        case thirdPartyNotices:
            // An empty std::function throws when called, so the handed-in operations are tested
            // first. Without one the command does nothing, yet still counts as run.
            if (environment_.openFile) environment_.openFile(environment_.noticesPath);
            break;
        case welcome:
        case toolbarWelcome: kelmo_.actions().returnHome(); break;
        case newProject:
        case welcomeNew: startNewProject(); break;
        case openProject:
        case welcomeOpen: studio.chooseProjectToOpen(); break;
        case openRecent:
        case toolbarOpenRecent:
        case toolbarProject:
        // The table may show these enabled, since a menu has to open; choosing one directly is
        // still reported as not run.
        case navigator: return false;  // menus and groups, not commands
        case addFiles:
        case toolbarAdd: chooseAndAddFiles(); break;
        case autoCamera: studio.setAutoCamera(!studio.autoCamera()); break;
        case saveProject:
        case saveStatus: studio.saveProject(); break;
        case saveProjectAs: studio.saveProjectAs(); break;
        case saveInNewFolder:
            if (studio.canRunProjectCommand()) studio.newProject(true);
            break;
        case exportCurrent: studio.presentExport(false, false, false); break;
        case exportPicks: studio.presentExport(false, false, true); break;
        case exportSet: studio.presentExport(true, false, false); break;
        // With three shots selected while choosing, this makes the same call as exportSet; with
        // one selected, or outside choosing, the same call as exportCurrent.
        case toolbarExport: studio.presentExport(view.choosing() && studio.selectionCount() > 1, false, false); break;
        case clearSet: studio.removeAllShots(std::nullopt); break;
        case quit:
            if (environment_.quit) environment_.quit();
            break;
        case undo:
        case toolbarUndo: studio.stepHistory(false); break;
        case redo:
        case toolbarRedo: studio.stepHistory(true); break;
        case pick: studio.setShotFlag(ShotFlag::pick); break;
        case reject: studio.setShotFlag(ShotFlag::reject); break;
        case clearFlag: studio.setShotFlag(std::nullopt); break;
        case showOriginal:
            if (auto current = studio.currentFrame()) studio.revealOriginal(current->url);
            break;
        case videoTimeline:
            if (!studio.canOpenTimeline()) return false;
            studio.stopPlayback(true);
            view.setTimelineOpen(true);
            break;
        case denoise: kelmo_.openStudio(Grading::noise); break;
        case crop: kelmo_.openStudio(Grading::crop); break;
        case masks: kelmo_.openStudio(Grading::masks); break;
        case trim: kelmo_.openStudio(Grading::trim); break;
        case browseLUTs: view.setLutBrowser(LUTRole::look); break;
        case visualGrade: kelmo_.openVisualGrade(); break;
        case gradeShoot: kelmo_.openGradeShoot(); break;
        case playPause: studio.togglePlayback(); break;
        case matchExposure: studio.matchShots(Studio::MatchMode::exposureOnly); break;
        case applyLook: studio.matchShots(Studio::MatchMode::lookOnly); break;
        case matchSet: studio.matchShots(Studio::MatchMode::matchAll); break;
        case pin: kelmo_.pin().toggle(studio); break;
        case previous:
        case previousShot: studio.selectAdjacentShot(-1); break;
        case next:
        case nextShot: studio.selectAdjacentShot(+1); break;
        case versionA: studio.selectVersion(false); break;
        case versionB: studio.selectVersion(true); break;
        case selectShots: studio.beginChoosingShots(); break;
        case clipping: view.setShowClipping(!view.showClipping()); break;
        case whiteBalance: {
            // Picking and comparing exclude each other: switching the picker on ends a comparison,
            // and the compare command below ends picking. Switching the picker off leaves the
            // comparison state alone.
            const bool on = !view.picking();
            view.setPicking(on);
            if (on) view.setComparing(false);
            break;
        }
        case autoBalance: studio.autoAdjust(); break;
        case compare:
        case toolbarCompare:
            view.setPicking(false);
            view.setComparing(!view.comparing());
            break;
        case resetGrade: studio.applyGrade(Grade{}); break;  // "Clean" at full strength, nothing else
        case showProject:
            if (const auto& url = studio.project()->url) kelmo_.revealFile(*url);
            break;
        case welcomeContinue: studio.resumeProject(); break;
    }
    // True means the command was carried out as far as its own steps went, not that something
    // changed: cancelling the file dialog of addFiles also ends here.
    return true;
}

// Both recent menus are judged by the File menu's entry, which also refuses while a modal is busy.
// The url itself is not compared with the recent list.
void CommandRunner::openRecent(const Url& url) {
    // The open flushes the current project and asks about unsaved changes itself.
    if (table()[Command::openRecent].enabled) kelmo_.openProjectFile(url);
}

// The check comes first so that a refused call leaves playback alone. Playback stops before the
// question is asked, so it stays stopped even if the user decides to keep the project.
void CommandRunner::startNewProject() {
    Studio& studio = kelmo_.studio();
    if (!studio.canRunProjectCommand()) return;
    studio.stopPlayback(true);
    if (studio.confirmLeavingProject()) studio.newProject(false);
}

void CommandRunner::chooseAndAddFiles() {
    Studio& studio = kelmo_.studio();
    // Read before the dialog opens: the files go where the user stood when giving the command,
    // whatever changes while the dialog is up.
    const bool setOpen = !studio.homeRequested() && studio.hasContent();
    auto request = studio.chooseFilesToAdd();
    ProjectDialogs* dialogs = kelmo_.dialogs();
    if (!request || !dialogs) return;
    std::vector<Url> urls;
    try {
        urls = dialogs->choose(*request);
    } catch (const Cancelled&) {
        // Cancelling arrives as an exception and is a normal outcome here, treated like an empty
        // choice: the set stays as it was.
        return;
    }
    if (urls.empty()) return;
    if (setOpen) {
        studio.newProjectFromFiles(urls, false);
        return;
    }
    // From the welcome screen the files start a new set, once the open one may go.
    if (studio.canRunProjectCommand() && studio.confirmLeavingProject()) studio.newProjectFromFiles(urls, true);
}

}  // namespace kelmo
