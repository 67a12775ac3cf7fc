/*
 * Checks the rules that turn a CommandInputs value into a CommandTable: which commands are
 * enabled, visible or checked, and how their titles and help texts read. Most tests start from
 * openSet(), change a few fields and look at the table that commandTable() builds from them, so no
 * window is needed. A table is a snapshot and has to be built again after its inputs change. One
 * test gathers the inputs from a running shell instead, and the last one checks that the symbols
 * named by commands and screens can be drawn.
 */
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QString>

#include <set>

#include "AppFixtures.h"
#include "app/Commands.h"
#include "ui/Appearance.h"
#include "ui/Icons.h"

namespace kelmo {
namespace {

using enum Command;

// A set of five photos open in the editor, nothing running, the current shot graded
// and every project operation offered.
CommandInputs openSet() {
    // Fields not set here keep their defaults, and the tests lean on that: the current shot is a
    // photo without a flag, nothing is picked, no sheet is open and the pin is unavailable.
    CommandInputs in;
    in.hasContent = true;
    in.itemCount = 5;
    in.selectedIndex = 2;
    // The whole set is in scope. The matching commands need at least two shots, so a lower count
    // here would switch them off in unrelated tests.
    in.selectionCount = 5;
    in.hasCurrent = true;
    in.currentName = "IMG_2.jpg";
    in.hasSource = in.hasPreview = true;
    in.canGradeCurrentShot = true;
    in.canUndo = true;
    in.canRunProjectCommand = true;
    in.projectTitle = "Untitled project";
    in.matchTitle = "Match set";
    in.hasNotices = true;
    // The welcome commands depend on this offer and stay off without it.
    in.offered.returnHome = true;
    return in;
}

// Narrows the table to the enabled commands within the given group. Comparing the result with an
// expected set catches a command that is wrongly on as well as one that is wrongly off; commands
// outside the group go unnoticed.
std::set<Command> enabled(const CommandTable& table, std::initializer_list<Command> among) {
    std::set<Command> on;
    for (Command c : among)
        if (table[c].enabled) on.insert(c);
    return on;
}

// The groups below exist for these tests, as input to enabled(). A new command is covered by the
// group checks only after it has been added to one of them.
const std::initializer_list<Command> kFileItems = {welcome,       newProject,  openProject,  openRecent,
                                                   addFiles,      autoCamera,  saveProject,  saveProjectAs,
                                                   saveInNewFolder, exportCurrent, exportPicks, exportSet, clearSet};
const std::initializer_list<Command> kEditShot = {pick, reject, clearFlag, showOriginal, videoTimeline,
                                                  denoise, crop, masks, trim};
const std::initializer_list<Command> kGrade = {browseLUTs, visualGrade, gradeShoot, playPause, matchExposure,
                                               applyLook,  pin,         previous,   next,      versionA,
                                               versionB,   selectShots, clipping,   whiteBalance, autoBalance,
                                               compare,    matchSet,    resetGrade};

// Two ways lead to the welcome screen: nothing is open, or it was asked for while a set is still
// open. The first leaves five file items on; the second adds the three ways to save, which makes
// eight.
TEST(Commands, OnTheWelcomeScreenOnlyTheProjectItemsAddAndTheToggleStayOn) {
    const std::set<Command> always = {newProject, openProject, openRecent, addFiles, autoCamera};
    struct Case {
        const char* name;
        bool homeRequested;
        std::size_t items;
        std::set<Command> alsoOn;
    };
    const Case cases[] = {
        {"nothing open", false, 0, {}},
        // Save Project stays on while the project still has content.
        {"welcome asked for", true, 5, {saveProject, saveProjectAs, saveInNewFolder}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInputs in = openSet();
        in.homeRequested = c.homeRequested;
        in.hasContent = c.items > 0;
        in.itemCount = c.items;
        in.hasCurrent = c.items > 0;
        // A flag, picks and a recent project would each switch on a command in the editor. They
        // are set so that the welcome screen has to overrule the first two, while the recent
        // project keeps its submenu on.
        in.currentHasFlag = true;
        in.pickCount = 2;
        in.recentProjects = {Url::fromFilePath("/p/Trip.kelmo")};
        const CommandTable table = commandTable(in);
        std::set<Command> expected = always;
        expected.insert(c.alsoOn.begin(), c.alsoOn.end());
        // The group also holds the welcome command itself, which is expected to be off while that
        // screen is showing.
        EXPECT_EQ(enabled(table, kFileItems), expected);
        EXPECT_TRUE(enabled(table, kEditShot).empty());
        EXPECT_TRUE(enabled(table, kGrade).empty());
    }
}

// Both steps are available in the inputs throughout, so the change comes from the welcome request
// alone. Saving stays on, because the set still has content.
TEST(Commands, UndoAndRedoAreOffOnceTheWelcomeScreenIsAskedFor) {
    CommandInputs in = openSet();
    in.canRedo = true;
    EXPECT_TRUE(commandTable(in)[undo].enabled);
    EXPECT_TRUE(commandTable(in)[redo].enabled);
    in.homeRequested = true;  // "Welcome to Kelmo"
    const CommandTable table = commandTable(in);
    EXPECT_FALSE(table[undo].enabled);
    EXPECT_FALSE(table[redo].enabled);
    EXPECT_TRUE(table[saveProject].enabled);
}

TEST(Commands, TrimIsTAloneAndTheTimelineShiftCtrlT) {
    EXPECT_STREQ(commandSpec(trim).shortcut, "T");
    EXPECT_STREQ(commandSpec(videoTimeline).shortcut, "Ctrl+Shift+T");
    EXPECT_TRUE(isSingleKey(trim));
    EXPECT_FALSE(isSingleKey(videoTimeline));
    std::set<std::string> singles;
    // Walks the enum by index, which needs the values to run from 0 to kCommandCount - 1 without
    // gaps. A command that gains a key without a modifier must be added to the expected list
    // below.
    for (std::size_t i = 0; i < kCommandCount; ++i)
        if (isSingleKey(Command(i))) singles.insert(commandSpec(Command(i)).shortcut);
    EXPECT_EQ(singles, (std::set<std::string>{"F", "X", "U", "D", "C", "M", "T", "J", "W", "P", "Space", "Left", "Right"}));

    // Trimming takes two conditions: the current shot is a clip, and it can be graded. Each is
    // missing once here.
    CommandInputs in = openSet();
    EXPECT_FALSE(commandTable(in)[trim].enabled) << "a photo";
    in.currentIsClip = true;
    EXPECT_TRUE(commandTable(in)[trim].enabled) << "a clip that can be graded";
    in.canGradeCurrentShot = false;
    EXPECT_FALSE(commandTable(in)[trim].enabled);
}

TEST(Commands, TitlesFollowTheState) {
    struct Case {
        const char* name;
        bool choosing, playing, pinActive;
        Command command;
        const char* title;
    };
    // Each title pair differs in one input, so a wrong title points to the rule that chose it.
    const Case cases[] = {
        {"set", false, false, false, exportSet, "Export Set…"},
        {"selection", true, false, false, exportSet, "Export Selection…"},
        {"play", false, false, false, playPause, "Play"},
        {"pause", false, true, false, playPause, "Pause"},
        {"pin", false, false, false, pin, "Pin Preview"},
        {"unpin", false, false, true, pin, "Unpin Preview"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInputs in = openSet();
        in.choosing = c.choosing;
        in.playing = c.playing;
        in.pinActive = c.pinActive;
        EXPECT_EQ(commandTable(in)[c.command].title, c.title);
    }
}

// Takes the inputs from the running application, so this also covers the step that reads the view
// state into them.
TEST(Commands, TheMatchTitleCountsTheMarkedShots) {
    test::Shell shell;
    shell.openSet(5);
    auto& view = shell.studio().view();
    CommandTable table = commandTable(gatherCommandInputs(*shell.kelmo, true));
    EXPECT_EQ(table[matchSet].title, "Match set");
    EXPECT_EQ(table[exportSet].title, "Export Set…");
    view.setChoosing(true);
    // Three of the five shots are marked, and the number in the title is that count, not the size
    // of the set.
    const auto& items = shell.studio().album().items;
    view.setMarked({items[0].url, items[1].url, items[3].url});
    // The earlier table does not follow the view, so the inputs are gathered and the table built
    // once more.
    table = commandTable(gatherCommandInputs(*shell.kelmo, true));
    EXPECT_EQ(table[matchSet].title, "Match selection (3)");
    EXPECT_EQ(table[exportSet].title, "Export Selection…");
}

TEST(Commands, RecentProjectsReadAsTheirTitle) {
    CommandInputs in = openSet();
    // Both parts of a double suffix go, in upper or lower case: "/p/Trip.KELMO.json" reads as
    // "Trip", just like "/p/Trip.json".
    for (const char* path : {"/p/Trip.kelmo", "/p/Trip.kelmo.json", "/p/Trip.KELMO.json", "/p/Trip.json"})
        in.recentProjects.push_back(Url::fromFilePath(path));
    const CommandTable table = commandTable(in);
    ASSERT_EQ(table.recent.size(), 4u);
    for (const auto& entry : table.recent) {
        EXPECT_EQ(entry.title, "Trip") << entry.path;
        // The path shown for an entry must lead back to the very URL it came from.
        EXPECT_EQ(Url::fromFilePath(entry.path), entry.url);
    }
    EXPECT_TRUE(table[openRecent].enabled);
    EXPECT_TRUE(table[toolbarOpenRecent].visible);

    // An empty list is treated differently in the two places: the File submenu stays visible but
    // disabled, while the toolbar's entry disappears.
    in.recentProjects.clear();
    EXPECT_FALSE(commandTable(in)[openRecent].enabled) << "the submenu is there, disabled";
    EXPECT_TRUE(commandTable(in)[openRecent].visible);
    EXPECT_FALSE(commandTable(in)[toolbarOpenRecent].visible) << "the Project menu leaves it out";
}

TEST(Commands, TheNoticesItemIsThereOnlyWithItsFile) {
    CommandInputs in = openSet();
    EXPECT_TRUE(commandTable(in)[thirdPartyNotices].visible);
    EXPECT_TRUE(commandTable(in)[thirdPartyNotices].enabled);
    // Without the file the item is hidden, not merely disabled.
    in.hasNotices = false;
    EXPECT_FALSE(commandTable(in)[thirdPartyNotices].visible);
}

// An open sheet and a long task are separate inputs. The sheet leaves the log clip toggle on and
// the long task takes that away too, but neither affects quitting.
TEST(Commands, UnderASheetTheLogClipToggleIsTheOnlyFileItemLeft) {
    CommandInputs in = openSet();
    in.modalBusy = true;
    // With a pick and a recent project present, it is the sheet that keeps their two items off and
    // not a lack of anything to act on.
    in.pickCount = 1;
    in.recentProjects = {Url::fromFilePath("/p/Trip.kelmo")};
    EXPECT_EQ(enabled(commandTable(in), kFileItems), std::set<Command>{autoCamera});
    in.busy = true;  // a long task ends that one too
    EXPECT_TRUE(enabled(commandTable(in), kFileItems).empty());
    EXPECT_TRUE(commandTable(in)[quit].enabled) << "quitting always works";
}

TEST(Commands, TheShotItemsFollowTheCurrentShot) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing and
        // convert to it.
        void (*change)(CommandInputs&);
        Command command;
        bool enabled;
    };
    // A case with an empty change tests the starting inputs as they are, so altering openSet() can
    // turn its result around. The scope cases mark the limit for matching: one shot is too few,
    // two are enough.
    const Case cases[] = {
        {"no flag to clear", [](CommandInputs&) {}, clearFlag, false},
        {"a flag to clear", [](CommandInputs& in) { in.currentHasFlag = true; }, clearFlag, true},
        {"picks to export", [](CommandInputs& in) { in.pickCount = 1; }, exportPicks, true},
        {"no picks", [](CommandInputs&) {}, exportPicks, false},
        {"one shot in scope", [](CommandInputs& in) { in.selectionCount = 1; }, matchExposure, false},
        {"a clip plays", [](CommandInputs& in) { in.playing = true; }, applyLook, false},
        {"a clip plays: match", [](CommandInputs& in) { in.playing = true; }, matchSet, false},
        {"two in scope", [](CommandInputs& in) { in.selectionCount = 2; }, matchSet, true},
        {"a photo does not play", [](CommandInputs&) {}, playPause, false},
        {"a clip plays", [](CommandInputs& in) { in.currentIsClip = true; }, playPause, true},
        {"one shot: no shoot grading", [](CommandInputs& in) { in.itemCount = 1; }, gradeShoot, false},
        {"a shot still prepares", [](CommandInputs& in) { in.isPreparing = true; }, gradeShoot, false},
        {"no clips: no timeline", [](CommandInputs&) {}, videoTimeline, false},
        {"clips: the timeline", [](CommandInputs& in) { in.canOpenTimeline = true; }, videoTimeline, true},
        {"the source loads", [](CommandInputs& in) { in.loading = true; }, versionB, false},
        {"no preview: nothing to export", [](CommandInputs& in) { in.hasPreview = false; }, exportCurrent, false},
        {"the pin unavailable", [](CommandInputs&) {}, pin, false},
        {"the pin where it is offered", [](CommandInputs& in) { in.pinAvailable = true; }, pin, true},
        {"an active pin to release", [](CommandInputs& in) { in.pinActive = in.pinAvailable = true; }, pin, true},
        {"a sheet open: no pin", [](CommandInputs& in) { in.pinAvailable = in.modalBusy = true; }, pin, false},
        {"busy: not even to release",
         [](CommandInputs& in) {
             // A running task outranks an active pin, so the pin cannot be released until the task
             // has ended.
             in.pinActive = in.busy = true;
             in.pinAvailable = false;
         },
         pin, false},
        {"clipping", [](CommandInputs&) {}, clipping, true},
        {"clipping while playing", [](CommandInputs& in) { in.playing = true; }, clipping, false},
        {"clipping without a source", [](CommandInputs& in) { in.hasSource = false; }, clipping, false},
        {"clipping while loading", [](CommandInputs& in) { in.loading = true; }, clipping, false},
        {"the picker", [](CommandInputs&) {}, whiteBalance, true},
        {"the picker while playing", [](CommandInputs& in) { in.playing = true; }, whiteBalance, false},
        {"the picker while busy", [](CommandInputs& in) { in.busy = true; }, whiteBalance, false},
        {"no current shot to reveal", [](CommandInputs& in) { in.hasCurrent = false; }, showOriginal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for every case; otherwise one change would carry over into the next.
        CommandInputs in = openSet();
        c.change(in);
        EXPECT_EQ(commandTable(in)[c.command].enabled, c.enabled);
    }
}

TEST(Commands, WithoutReturnHomeTheWelcomeItemsStayOff) {
    CommandInputs in = openSet();
    // Withdraws the one offer openSet() makes. The list further down shows that commands unrelated
    // to the welcome screen do not depend on it.
    in.offered = {};
    const CommandTable table = commandTable(in);
    EXPECT_FALSE(table[welcome].enabled);
    EXPECT_FALSE(table[toolbarWelcome].enabled);
    for (Command c : {addFiles, newProject, saveProject, pick, undo, exportSet, toolbarExport, denoise})
        EXPECT_TRUE(table[c].enabled) << commandSpec(c).name;
}

// A long task, an import of looks and the opening of a project each empty the whole toolbar group,
// although a set is open and a shot is current.
TEST(Commands, ALongTaskTurnsOffTheWholeToolbar) {
    const std::initializer_list<Command> toolbar = {toolbarWelcome, toolbarProject, saveStatus,  toolbarAdd,
                                                    navigator,      previousShot,   nextShot,    toolbarUndo,
                                                    toolbarRedo,    toolbarAsk,     toolbarCompare, toolbarExport};
    CommandInputs in = openSet();
    // Redo is the one toolbar command the starting inputs leave off. With it available, all twelve
    // are on, which gives the blocked states something to take away.
    in.canRedo = true;
    EXPECT_EQ(enabled(commandTable(in), toolbar).size(), toolbar.size());
    // The unary plus turns each lambda into a function pointer. Without it the three would have
    // different types and the braced list could not be deduced.
    for (auto set : {+[](CommandInputs& i) { i.busy = true; i.canRunProjectCommand = false; },
                     +[](CommandInputs& i) { i.importingLooks = true; i.canRunProjectCommand = false; },
                     +[](CommandInputs& i) { i.openingProject = true; i.canRunProjectCommand = false; }}) {
        CommandInputs blocked = openSet();
        set(blocked);
        EXPECT_TRUE(enabled(commandTable(blocked), toolbar).empty());
    }
}

TEST(Commands, TheNavigatorsArrowsStopAtTheEnds) {
    struct Case {
        std::size_t index, count;
        bool previous, next;
        const char* position;
    };
    // Positions count from one while the index counts from zero: index 2 of 12 reads "3 of 12". At
    // index 0 there is no previous shot, at index 11 no next one, and a single shot has neither.
    for (const Case& c : {Case{0, 12, false, true, "·  1 of 12"}, Case{2, 12, true, true, "·  3 of 12"},
                          Case{11, 12, true, false, "·  12 of 12"}, Case{0, 1, false, false, "·  1 of 1"}}) {
        CommandInputs in = openSet();
        in.selectedIndex = c.index;
        in.itemCount = c.count;
        const CommandTable table = commandTable(in);
        EXPECT_EQ(table[previousShot].enabled, c.previous) << c.position;
        EXPECT_EQ(table[nextShot].enabled, c.next) << c.position;
        EXPECT_EQ(table.navigator.position, c.position);
    }
    CommandInputs in = openSet();
    const CommandTable table = commandTable(in);
    EXPECT_EQ(table.navigator.fileName, "IMG_2.jpg");
    // The help puts the project title and the file name on separate lines.
    EXPECT_EQ(table.navigator.help, "Untitled project\nIMG_2.jpg");
    // With no current shot and no items the navigator is hidden altogether.
    in.hasCurrent = false;
    in.itemCount = 0;
    EXPECT_FALSE(commandTable(in)[navigator].visible);
}

TEST(Commands, TheToolbarIsEmptyOnTheWelcomeScreen) {
    CommandInputs in = openSet();
    in.homeRequested = true;
    const CommandTable table = commandTable(in);
    // Relies on the toolbar's commands standing together in the enum, from toolbarWelcome to
    // toolbarExport. One placed between those two is checked without further work, one placed
    // outside them is not.
    for (std::size_t i = std::size_t(toolbarWelcome); i <= std::size_t(toolbarExport); ++i)
        EXPECT_FALSE(table.states[i].visible) << commandSpec(Command(i)).name;
}

// The first condition that holds decides the word: a failure, then a missing project file, then a
// write in flight or waiting edits, and "Saved" when none applies. The first case has file, saving
// and unsaved all set and still reads "Save As…", with the failure's own text as its help.
TEST(Commands, TheSaveWordAndItsHelp) {
    struct Case {
        const char* name;
        bool file, saving, unsaved;
        const char* failure;
        const char* word;
        const char* help;
    };
    const char* autosaveOn = "Autosave is on. Save now  Ctrl+S";
    const Case cases[] = {
        {"failure first", true, true, true, "The project changed outside Kelmo.", "Save As…", "The project changed outside Kelmo."},
        {"no file", false, true, true, nullptr, "Save…", "Choose a project file to start autosaving  Ctrl+S"},
        {"a write in flight", true, true, false, nullptr, "Saving…", autosaveOn},
        {"edits wait", true, false, true, nullptr, "Saving…", autosaveOn},
        {"all written", true, false, false, nullptr, "Saved", autosaveOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInputs in = openSet();
        in.hasProjectFile = c.file;
        in.savingProject = c.saving;
        in.hasUnsavedChanges = c.unsaved;
        in.hasSaveFailure = c.failure != nullptr;
        // A std::string must not be built from a null pointer, so a case without a failure passes
        // an empty text.
        in.saveFailure = c.failure ? c.failure : "";
        EXPECT_EQ(saveStatusText(in), c.word);
        EXPECT_EQ(saveStatusHelp(in), c.help);
        // The toolbar's title has to be the same word that saveStatusText() returns.
        EXPECT_EQ(commandTable(in)[saveStatus].title, c.word);
    }
}

// The ellipsis is the single character "…", so three full stops would fail. Titles are filled in
// for disabled commands as well: trim is off for the photo used here and is checked all the same.
TEST(Commands, LabelsWithAPanelOrSheetEndInAnEllipsis) {
    const CommandTable table = commandTable(openSet());
    for (Command c : {askKelmo, newProject, openProject, addFiles, saveProjectAs, saveInNewFolder, exportCurrent,
                      exportPicks, exportSet, videoTimeline, denoise, crop, masks, trim, browseLUTs, visualGrade,
                      gradeShoot})
        EXPECT_TRUE(table[c].title.ends_with("…")) << table[c].title;
    for (Command c : {welcome, saveProject, undo, pick, clearSet, compare})
        EXPECT_FALSE(table[c].title.ends_with("…")) << table[c].title;
}

// Every key text, as bound and as quoted after two spaces in a help text, is the
// text Qt itself gives the key in the menus ("Ctrl+Shift+Z", not "Shift+Ctrl+Z").
TEST(Commands, KeyTextsReadAsTheMenusShowThem) {
    // Reads the text as a key sequence and writes it out again, which puts the modifiers in Qt's
    // order. "Shift+Ctrl+Z" would come back as "Ctrl+Shift+Z" and so differ from its input.
    const auto asQtWrites = [](const std::string& text) {
        return QKeySequence(QString::fromStdString(text), QKeySequence::PortableText)
            .toString(QKeySequence::PortableText)
            .toStdString();
    };
    int quoted = 0;
    const CommandTable table = commandTable(openSet());
    for (std::size_t i = 0; i < kCommandCount; ++i) {
        const std::string shortcut = commandSpec(Command(i)).shortcut;
        if (!shortcut.empty()) EXPECT_EQ(asQtWrites(shortcut), shortcut);
        const std::string& help = table.states[i].help;
        // The last double space separates the words from the key. In "Undo  Ctrl+Z" it is found at
        // 4, and the key begins at 6. Help texts without that gap, or without "Ctrl+" after it,
        // quote no key of this kind and are passed over.
        const std::size_t gap = help.rfind("  ");
        if (gap == std::string::npos || help.find("Ctrl+", gap) == std::string::npos) continue;
        ++quoted;
        EXPECT_EQ(asQtWrites(help.substr(gap + 2)), help.substr(gap + 2)) << help;
    }
    // Keeps the loop from passing with nothing to compare, as it would if the help texts stopped
    // using the double space.
    EXPECT_GE(quoted, 5);
}

TEST(Commands, HelpTextsNameTheLinuxKeys) {
    // The keys are expected with their modifiers written out, after the two spaces that the test
    // above looks for.
    const CommandTable table = commandTable(openSet());
    EXPECT_EQ(table[toolbarWelcome].help, "Return to the welcome screen  Ctrl+0");
    EXPECT_EQ(table[toolbarUndo].help, "Undo  Ctrl+Z");
    EXPECT_EQ(table[toolbarRedo].help, "Redo  Ctrl+Shift+Z");
    EXPECT_EQ(table[toolbarAsk].help, "Ask Kelmo about grading  Ctrl+?");
    EXPECT_EQ(table[toolbarCompare].help, "Compare with original  Ctrl+Shift+C");
    EXPECT_EQ(table[toolbarAdd].help, "Add files or a folder  Ctrl+I");
    // The name is the project title from the inputs.
    EXPECT_EQ(table[welcomeContinue].help, "Continue Untitled project");
    EXPECT_EQ(table[showOriginal].title, "Show Original in Files");
    EXPECT_EQ(table[showProject].title, "Show Project in Files");
}

TEST(Commands, CompareShowsItsStateInTheToolbar) {
    CommandInputs in = openSet();
    EXPECT_FALSE(commandTable(in)[toolbarCompare].checked);
    in.comparing = true;
    EXPECT_TRUE(commandTable(in)[toolbarCompare].checked);
    // The toolbar's button needs a preview while the menu's command goes by the source, so for one
    // and the same state the first is off and the second on.
    in.hasPreview = false;
    EXPECT_FALSE(commandTable(in)[toolbarCompare].enabled);
    EXPECT_TRUE(commandTable(in)[compare].enabled) << "the menu's rule asks for the source, not the preview";
}

TEST(Icons, EverySymbolTheScreensNameIsOurs) {
    // Qt needs an application object before a pixmap can be created.
    test::application();
    std::vector<QString> names = {"house", "plus", "folder", "chevron.left", "chevron.right", "chevron.down",
                                  "arrow.uturn.backward", "arrow.uturn.forward", "questionmark.bubble",
                                  "rectangle.split.2x1", "square.and.arrow.up", "flag.fill", "xmark.circle",
                                  "xmark.circle.fill", "xmark", "exclamationmark.triangle",
                                  "exclamationmark.triangle.fill", "clock.arrow.circlepath", "arrow.right", "camera",
                                  "ellipsis", "film.stack", "photo.badge.exclamationmark", "star.circle.fill",
                                  "video.fill", "pin.fill", "checkmark.circle", "checkmark.circle.fill",
                                  // the transport bar's
                                  "play.fill", "pause.fill", "scissors", "speaker.wave.2.fill", "speaker.slash.fill"};
    // Adds the symbols the commands name to those listed by hand; a command with an empty symbol
    // text has none and is skipped.
    for (std::size_t i = 0; i < kCommandCount; ++i)
        if (const char* symbol = commandSpec(Command(i)).symbol; *symbol) names.emplace_back(QString::fromLatin1(symbol));
    for (const QString& name : names) {
        EXPECT_TRUE(hasSymbol(name)) << name.toStdString();
        // The last argument is the pixel ratio: 24 × 24 at a ratio of 2 makes a pixmap of 48 × 48
        // pixels.
        const QPixmap drawn = symbolPixmap(name, QSize(24, 24), lensCyan(), 2);
        ASSERT_EQ(drawn.size(), QSize(48, 48)) << name.toStdString();
        // Tinted: the drawing's pixels take the colour asked for.
        const QImage image = drawn.toImage();
        // One fully opaque pixel of the wanted colour is enough, and the search stops there.
        // Partly transparent pixels, such as those on smoothed edges, do not count.
        bool tinted = false;
        for (int y = 0; y < image.height() && !tinted; ++y)
            for (int x = 0; x < image.width() && !tinted; ++x)
                tinted = QColor::fromRgba(image.pixel(x, y)).alpha() == 255 &&
                         QColor::fromRgba(image.pixel(x, y)).rgb() == lensCyan().rgb();
        EXPECT_TRUE(tinted) << name.toStdString();
    }
    // An unknown name is reported by hasSymbol() and gives a null pixmap, so a misspelt symbol
    // would fail in the loop above.
    EXPECT_FALSE(hasSymbol("gearshape"));
    EXPECT_TRUE(symbolPixmap("gearshape", QSize(24, 24), Qt::white).isNull());
    EXPECT_FALSE(applicationIcon().isNull());
}

}  // namespace
}  // namespace kelmo
