/*
 * Checks what the export sheet shows and allows, without opening any window.
 * DeliverySheetModel::compute turns the facts about the files (DeliveryInputs) and the user's
 * choices (DeliverySheetState) into a DeliveryView, and the tests change one or the other and
 * compute again. A small Sheet struct owns what the inputs refer to and refreshes them before each
 * computation. Further tests cover the helpers for scope, sizing, status and the remembered photo
 * format.
 */
#include "delivery/DeliverySheetModel.h"

#include <gtest/gtest.h>

#include "platform/defaults/UserDefaults.h"

namespace kelmo {
namespace {

// Only the name matters: its extension tells photo, RAW and clip apart, and nothing is read from
// disk.
Frame shot(const std::string& name) { return Frame{Url::fromFilePath("/shoot/" + name)}; }

// A scope of files with nothing failing and no LUT missing, and a project open.
struct Sheet {
    std::vector<Frame> files;
    // Keyed by URL, with the reason as the value. A file listed here counts as unavailable.
    std::unordered_map<Url, std::string> failures;
    std::unordered_set<Url> missing;
    DeliveryInputs inputs;
    DeliverySheetState state;

    // The count comes from `files` because `scope` has already been moved from. The project gives
    // the sheet a default destination, so the main button is not blocked by a missing folder.
    explicit Sheet(std::vector<Frame> scope) : files(std::move(scope)) {
        inputs.project = Url::fromFilePath("/shoot/Trip.kelmo");
        inputs.setCount = files.size();
    }
    // Refills the inputs on every call, so a test may change files, failures or missing LUTs
    // between two views and see the effect.
    DeliveryView view() {
        inputs.scopeFiles = files;
        // The inputs now point into this Sheet, and the lambda below captures `this`. They must
        // not be used after the Sheet is gone.
        inputs.failures = &failures;
        inputs.missingLUT = [this](const Frame& frame) { return missing.contains(frame.url); };
        return DeliverySheetModel::compute(inputs, state);
    }
};

TEST(DeliverySheetModel, AnEmptyScopeExportsNothing) {
    Sheet sheet({});
    const DeliveryView view = sheet.view();
    EXPECT_EQ(view.title, "Export 0 files");
    EXPECT_EQ(view.subtitle, "0 photos  \u00b7  0 videos");
    EXPECT_FALSE(view.thumbnail);
    EXPECT_FALSE(view.showsPhotoRows);
    EXPECT_FALSE(view.showsMovieRows);
    EXPECT_FALSE(view.mainEnabled);
    EXPECT_EQ(view.notice.text, "Originals stay untouched. Duplicate names get a number.");
    // With no files in the set, the current shot is still offered as a scope, even though there is
    // nothing to export.
    EXPECT_EQ(view.scopeChoices, std::vector<ExportScope>{ExportScope::current});
}

TEST(DeliverySheetModel, CountsAndTitlesFollowTheChecklist) {
    Sheet sheet({shot("a.jpg"), shot("b.CR3"), shot("c.png"), shot("d.mov"), shot("e.MP4")});
    // Only b.CR3 uses version B, and files without the flag count as A: 4 A and 1 B.
    sheet.files[1].versionB = true;
    DeliveryView view = sheet.view();
    EXPECT_EQ(view.title, "Export 5 files");
    EXPECT_EQ(view.subtitle, "3 photos  \u00b7  2 videos");
    EXPECT_EQ(view.activeVersions, "4 A  \u00b7  1 B");
    EXPECT_TRUE(view.showsDivider);
    EXPECT_TRUE(view.showsChooseFiles);
    EXPECT_TRUE(view.mixed);
    EXPECT_EQ(view.mainLabel, "Export");
    EXPECT_TRUE(view.mainEnabled);

    // Leaving out the first file changes the title to 4 of 5 and moves the thumbnail to index 1,
    // the first file still included.
    sheet.state.checklist.setIncluded(sheet.files[0].url, false);
    view = sheet.view();
    EXPECT_EQ(view.title, "Export 4 of 5");
    EXPECT_EQ(view.thumbnail, std::optional<std::size_t>(1));

    sheet.state.checklist.select(ExportChecklist::Choice::none, sheet.files);
    view = sheet.view();
    EXPECT_EQ(view.title, "Export 0 of 5");
    EXPECT_FALSE(view.mainEnabled);
    // While files are being chosen, the main button leads back to the settings. It stays disabled
    // here because nothing is included.
    sheet.state.choosingFiles = true;
    view = sheet.view();
    EXPECT_EQ(view.mainLabel, "Review settings");
    EXPECT_FALSE(view.mainEnabled);
    EXPECT_FALSE(view.showsChooseFiles);
}

TEST(DeliverySheetModel, UpperCaseClipExtensionsCountAsClipsEverywhere) {
    Sheet sheet({shot("a.MOV"), shot("b.M4V"), shot("c.Mp4"), shot("d.HEIC")});
    DeliveryView view = sheet.view();
    EXPECT_EQ(view.clips, 3u);
    EXPECT_EQ(view.photos, 1u);
    // Names with escapes in their URL, and names that only look like clips.
    for (const auto& [name, clip] : std::vector<std::pair<std::string, bool>>{
             {"my clip.MOV", true}, {"caf\u00e9.m4v", true}, {"IMG 1.jpg", false}, {".mov", false},
             {"a.mov.jpg", false}, {"a.movie", false}, {"a.MO", false}, {"mov", false}})
        EXPECT_EQ(isExportClip(shot(name)), clip) << name;
    // Each choice replaces the one before it, whatever was excluded until then.
    sheet.state.checklist.select(ExportChecklist::Choice::photosOnly, sheet.files);
    EXPECT_EQ(sheet.state.checklist.included(sheet.files), std::vector<Frame>{sheet.files[3]});
    sheet.state.checklist.select(ExportChecklist::Choice::clipsOnly, sheet.files);
    EXPECT_EQ(sheet.state.checklist.included(sheet.files).size(), 3u);
    sheet.state.checklist.select(ExportChecklist::Choice::all, sheet.files);
    // The checklist stores what is left out, so including everything means an empty set.
    EXPECT_TRUE(sheet.state.checklist.excluded.empty());
}

TEST(DeliverySheetModel, OnlyClipsWithShareMP4ReadExportMP4) {
    Sheet sheet({shot("a.mov"), shot("b.mp4"), shot("c.jpg")});
    sheet.state.movie.format = MovieDeliveryFormat::mp4;
    sheet.state.checklist.select(ExportChecklist::Choice::clipsOnly, sheet.files);
    EXPECT_EQ(sheet.view().mainLabel, "Export MP4");
    // One photo beside the two clips is enough to bring back the general label, since the export
    // no longer consists of MP4 files alone.
    sheet.state.checklist.setIncluded(sheet.files[2].url, true);
    EXPECT_EQ(sheet.view().mainLabel, "Export");
    sheet.state.movie.format = MovieDeliveryFormat::mov;
    sheet.state.checklist.select(ExportChecklist::Choice::clipsOnly, sheet.files);
    EXPECT_EQ(sheet.view().mainLabel, "Export");
}

TEST(DeliverySheetModel, OutputRowForTheCurrentShotAlone) {
    struct Case {
        std::string name;
        std::optional<ClipRange> trim;
        double width, height, duration;
        MovieDeliveryFormat format;
        SizeChoice photo;
        std::optional<std::string> output;
    };
    // Trim 1.0 to 5.2 leaves 4.20 s, and the second trim ends at 12 in a clip of 10 s. MP4 starts
    // with a long edge of 1920, so 3840 × 2160 is halved to 1920 × 1080, while MOV keeps the full
    // size. For the photo, 4000 × 2048 / 6000 = 1365.3, shown as 1365.
    const std::vector<Case> cases = {
        {"clip.mov", ClipRange{1.0, 5.2}, 3840, 2160, 10, MovieDeliveryFormat::mov, initialPhotoSize(),
         "3840 \u00d7 2160 \u00b7 4.20 s"},
        // A trim beyond the clip's end is not usable: the size alone.
        {"clip.mov", ClipRange{1.0, 12}, 3840, 2160, 10, MovieDeliveryFormat::mov, initialPhotoSize(),
         "3840 \u00d7 2160"},
        {"clip.mov", std::nullopt, 3840, 2160, 10, MovieDeliveryFormat::mp4, initialPhotoSize(), "1920 \u00d7 1080"},
        {"photo.jpg", std::nullopt, 6000, 4000, 0, MovieDeliveryFormat::mov, SizeChoice{2048, "2048"},
         "2048 \u00d7 1365"},
        // An invalid size shows no output.
        {"photo.jpg", std::nullopt, 6000, 4000, 0, MovieDeliveryFormat::mov, SizeChoice{-1, "12ab"}, std::nullopt},
    };
    for (const Case& c : cases) {
        Sheet sheet({shot(c.name)});
        sheet.files[0].trim = c.trim;
        // The output row needs both: the single file must be the current shot, and the facts of
        // its source must be known.
        sheet.inputs.current = sheet.files[0].url;
        sheet.inputs.source = DeliveryInputs::SourceFacts{c.width, c.height, c.duration};
        sheet.state.movie.format = c.format;
        sheet.state.photoSize = c.photo;
        EXPECT_EQ(sheet.view().output, c.output) << c.name;
    }
    // Without the source loaded, or with another current shot: a trimmed clip gives the count.
    Sheet unloaded({shot("clip.mov")});
    unloaded.files[0].trim = ClipRange{1, 2};
    unloaded.inputs.current = unloaded.files[0].url;
    const DeliveryView view = unloaded.view();
    EXPECT_FALSE(view.output);
    EXPECT_EQ(view.trimmedClips, std::optional<std::string>("1"));
    EXPECT_EQ(view.subtitle, "clip.mov");
}

TEST(DeliverySheetModel, TheNoticeNamesTheFirstProblem) {
    struct Case {
        const char* what;
        SizeChoice photo;
        MovieDeliveryFormat format;
        SizeChoice clip;
        bool missingLUT, preparing, unavailable;
        const char* notice;
        bool enabled;
    };
    // The number in a SizeChoice selects the mode: 0 sets no limit, -1 reads the typed text, and a
    // positive number is the long edge itself. The text beside 0 has no effect here.
    const SizeChoice full{0, "2048"};
    // The order of precedence shows where two problems meet: a bad photo size is named before a
    // bad clip size, and a missing LUT before an unavailable file. The typed 2000 is too large for
    // MP4, which ends at 1,920, but fine for MOV, which ends at 16,384. An unavailable file alone
    // gives a notice and still leaves the export enabled.
    const std::vector<Case> cases = {
        {"custom MP4 2000", full, MovieDeliveryFormat::mp4, {-1, "2000"}, false, false, false,
         "Enter a video long edge from 128 to 1,920 px.", false},
        {"custom MOV 2000", full, MovieDeliveryFormat::mov, {-1, "2000"}, false, false, false,
         "Fits within the limit after cropping. Never upscales.", true},
        {"MOV 20000", full, MovieDeliveryFormat::mov, {-1, "20000"}, false, false, false,
         "Enter a video long edge from 128 to 16,384 px.", false},
        {"photo 100 and a bad clip", {-1, "100"}, MovieDeliveryFormat::mp4, {-1, "2000"}, false, false, false,
         "Enter a photo long edge from 128 to 16,384 px.", false},
        {"letters", {-1, "20x8"}, MovieDeliveryFormat::mov, {0, "1920"}, false, false, false,
         "Enter a photo long edge from 128 to 16,384 px.", false},
        {"empty", {-1, ""}, MovieDeliveryFormat::mov, {0, "1920"}, false, false, false,
         "Enter a photo long edge from 128 to 16,384 px.", false},
        {"missing LUT and unavailable", full, MovieDeliveryFormat::mov, {0, "1920"}, true, false, true,
         "A LUT is missing. Restore it or exclude the affected files.", false},
        {"preparing", full, MovieDeliveryFormat::mov, {0, "1920"}, false, true, false, "Preparing 1 RAW photo\u2026",
         false},
        {"unavailable only", full, MovieDeliveryFormat::mov, {0, "1920"}, false, false, true,
         "1 unavailable. Reopen with Add or continue for a file report.", true},
        {"full sizes", full, MovieDeliveryFormat::mov, {0, "1920"}, false, false, false,
         "Originals stay untouched. Duplicate names get a number.", true},
        {"photo 2048", {2048, "2048"}, MovieDeliveryFormat::mov, {0, "1920"}, false, false, false,
         "Fits within the limit after cropping. Never upscales.", true},
    };
    for (const Case& c : cases) {
        // A photo, a RAW file and a clip, so both size checks apply and each of the three flags
        // below strikes a different file.
        Sheet sheet({shot("a.jpg"), shot("b.dng"), shot("c.mov")});
        sheet.state.photoSize = c.photo;
        sheet.state.movie.format = c.format;
        // Set after the format, because activeSize() refers to the size kept for the format in
        // force.
        sheet.state.movie.activeSize() = c.clip;
        if (c.missingLUT) sheet.missing.insert(sheet.files[0].url);
        if (c.preparing) sheet.files[1].needsBalance = true;
        if (c.unavailable) sheet.failures[sheet.files[2].url] = "unreadable";
        const DeliveryView view = sheet.view();
        EXPECT_EQ(view.notice.text, c.notice) << c.what;
        EXPECT_EQ(view.mainEnabled, c.enabled) << c.what;
    }
    // A failed RAW that still waits for its balance counts as unavailable, not preparing.
    Sheet failed({shot("b.dng")});
    failed.files[0].needsBalance = true;
    failed.failures[failed.files[0].url] = "unreadable";
    // Waiting for a file that has already failed would block the export for good, so it must not
    // be counted as preparing.
    EXPECT_EQ(failed.view().preparing, 0u);
    EXPECT_TRUE(failed.view().mainEnabled);
    EXPECT_EQ(preparingText(3), "Preparing 3 RAW photos\u2026");
}

// The text "abc" is no valid size, but with only a clip in scope no photo would use it, so it must
// not disable the export.
TEST(DeliverySheetModel, APhotoSizeProblemIsIgnoredWithoutPhotos) {
    Sheet sheet({shot("a.mov")});
    sheet.state.photoSize = {-1, "abc"};
    EXPECT_TRUE(sheet.view().mainEnabled);
}

TEST(DeliverySheetModel, TheDestinationFollowsTheOpenProject) {
    Sheet sheet({shot("a.jpg")});
    // Without a project there is no default folder, so the main button itself turns into the
    // folder chooser.
    sheet.inputs.project.reset();
    DeliveryView view = sheet.view();
    EXPECT_EQ(view.destinationText, "Choose a destination");
    EXPECT_EQ(view.destinationHelp, "Choose a folder for the exports");
    EXPECT_EQ(view.destinationButton, "Choose\u2026");
    EXPECT_EQ(view.mainLabel, "Choose folder\u2026");

    // A destination records the project it was picked for. Here that is none, which matches the
    // inputs, so the folder counts.
    sheet.state.destination = ExportDestination{std::nullopt, Url::fromFilePath("/picked")};
    view = sheet.view();
    EXPECT_EQ(view.folderPath, std::optional<std::string>("/picked"));
    EXPECT_EQ(view.destinationButton, "Change\u2026");
    EXPECT_EQ(view.mainLabel, "Export");

    // Once another project is open, the folder picked for none is ignored.
    sheet.inputs.project = Url::fromFilePath("/shoot/Trip.kelmo");
    view = sheet.view();
    // The default is an Exports folder beside the project file: /shoot/Trip.kelmo gives
    // /shoot/Exports.
    EXPECT_EQ(view.folderPath, std::optional<std::string>("/shoot/Exports"));
    EXPECT_EQ(DeliverySheetModel::currentDestination(sheet.inputs, sheet.state),
              (ExportDestination{sheet.inputs.project, std::nullopt}));
}

TEST(DeliverySheetModel, ScopeChoicesFollowTheSet) {
    DeliveryInputs inputs;
    inputs.setCount = 1;
    EXPECT_EQ(DeliverySheetModel::scopeChoices(inputs), std::vector<ExportScope>{ExportScope::current});
    inputs.setCount = 2;
    inputs.pickCount = 1;
    inputs.choosing = true;
    // A selection of one file is not offered as a scope of its own. With two it becomes the fourth
    // choice, and it goes again once choosing ends, even though the count is still 2.
    inputs.selectionCount = 1;
    EXPECT_EQ(DeliverySheetModel::scopeChoices(inputs),
              (std::vector<ExportScope>{ExportScope::current, ExportScope::picks, ExportScope::entireSet}));
    inputs.selectionCount = 2;
    EXPECT_EQ(DeliverySheetModel::scopeChoices(inputs).size(), 4u);
    inputs.choosing = false;
    EXPECT_EQ(DeliverySheetModel::scopeChoices(inputs).size(), 3u);
}

TEST(DeliverySheetModel, SizingOfShareMP4IsAlwaysSetAndAtMost1920) {
    DeliverySheetState state;
    // A fresh state limits neither photos nor MOV clips, so both long edges are empty.
    EXPECT_EQ(DeliverySheetModel::sizing(state), (ExportSizing{std::nullopt, std::nullopt, MovieDeliveryFormat::mov}));
    state.movie.format = MovieDeliveryFormat::mp4;
    // 2500 is above the MP4 limit and is brought down to 1920. Text that is no number also gives
    // 1920, so an MP4 never goes out without a limit.
    state.movie.mp4Size = {-1, "2500"};
    state.photoSize = {2048, "2048"};
    EXPECT_EQ(DeliverySheetModel::sizing(state), (ExportSizing{2048, 1920, MovieDeliveryFormat::mp4}));
    state.movie.mp4Size = {-1, "x"};
    EXPECT_EQ(DeliverySheetModel::sizing(state).videoLongEdge, LongEdge(1920));
    // A positive number is taken as it is, and the empty text beside it is not read.
    state.movie.mp4Size = {1280, ""};
    EXPECT_EQ(DeliverySheetModel::sizing(state).videoLongEdge, LongEdge(1280));
}

TEST(DeliverySheetModel, LastFormatOutlivesItsStore) {
    // The process id keeps test runs at the same time apart, and the removal below clears what an
    // earlier run with the same id may have left.
    const auto folder = std::filesystem::temp_directory_path() / ("kelmo-lastformat-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    {
        // The inner scope destroys this store before the next one opens the folder, so the value
        // read back there must have come from disk.
        FileUserDefaults defaults(folder);
        // Nothing has been stored yet, so the format falls back to JPEG. An unknown name such as
        // "PNG" and a null store below do the same.
        EXPECT_EQ(readLastFormat(&defaults), StillFormat::jpeg);
        writeLastFormat(&defaults, StillFormat::tiff16);
    }
    FileUserDefaults reopened(folder);
    EXPECT_EQ(readLastFormat(&reopened), StillFormat::tiff16);
    // The format is stored under its readable name, so renaming it would make values already saved
    // unreadable.
    EXPECT_EQ(reopened.string(kLastFormatKey), std::optional<std::string>("16-bit TIFF"));
    reopened.setString(kLastFormatKey, "PNG");
    EXPECT_EQ(readLastFormat(&reopened), StillFormat::jpeg);
    EXPECT_EQ(readLastFormat(nullptr), StillFormat::jpeg);
    std::filesystem::remove_all(folder);
}

TEST(DeliverySheetModel, ChecklistStatusTakesTheFirstThatApplies) {
    // The file starts out meeting all four conditions. Each step takes the leading one away, which
    // uncovers the order: unavailable, missing LUT, preparing, then the version. The flag in the
    // status is true only for the first two, which are problems.
    Frame file = shot("a.dng");
    file.needsBalance = true;
    file.versionB = true;
    EXPECT_EQ(checklistStatus(file, true, true), (ChecklistStatus{"Unavailable", true}));
    EXPECT_EQ(checklistStatus(file, false, true), (ChecklistStatus{"Missing LUT", true}));
    EXPECT_EQ(checklistStatus(file, false, false), (ChecklistStatus{"Preparing\u2026", false}));
    file.needsBalance = false;
    EXPECT_EQ(checklistStatus(file, false, false), (ChecklistStatus{"Version B", false}));
    // An unset version reads as A, the same as in the sheet's count of versions.
    file.versionB.reset();
    EXPECT_EQ(checklistStatus(file, false, false), (ChecklistStatus{"Version A", false}));
}

TEST(DeliverySheetModel, SizeTexts) {
    // The second argument decides first: when it is true, the label names neither photo nor video.
    EXPECT_EQ(DeliverySheetModel::sizeLabel(false, false), "Photo long edge");
    EXPECT_EQ(DeliverySheetModel::sizeLabel(true, false), "Video long edge");
    EXPECT_EQ(DeliverySheetModel::sizeLabel(true, true), "Long edge");
    // These are the same limits that the notices give for MP4 and for the other sizes, so the two
    // have to change together.
    EXPECT_EQ(DeliverySheetModel::customHelp(true), "128 to 1,920 pixels");
    EXPECT_EQ(DeliverySheetModel::customHelp(false), "128 to 16,384 pixels");
}

}  // namespace
}  // namespace kelmo
