#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"
#include "projects/Recovery.h"
#include "records/JsonCoding.h"
#include "studio/ProjectStudio.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A saved project of a few photos open in the studio, its clock at 0 s when the test
// begins, and the times at which project writes started.
struct Autosaving : test::ProjectStudio {
    Url url;
    Clock::TimePoint start;
    std::vector<double> writes;

    explicit Autosaving(std::string resources = KELMO_RESOURCES, std::size_t shots = 3)
        : ProjectStudio(std::move(resources)) {
        Session s;
        for (std::size_t i = 0; i < shots; ++i)
            s.items.push_back(Frame{file("shoot/IMG_" + std::to_string(i) + ".jpg", "picture")});
        s.selected = s.items.front().url;
        install(std::move(s));
        url = Url::fromFilePath((root / "Trip.kelmo").string());
        dialogs.answerSave(url);
        EXPECT_TRUE(studio->saveProject());
        EXPECT_FALSE(studio->hasUnsavedChanges());
        start = main.clock().now();
        QObject::connect(studio.get(), &Studio::changed, [this](Studio::Property property) {
            if (property == Studio::Property::savingProject && studio->savingProject()) writes.push_back(now());
        });
    }

    double now() { return toSeconds(main.clock().now() - start); }
    // Lets the write in flight end and its outcome arrive.
    void finishWrite() { ASSERT_TRUE(main.runUntil([&] { return !studio->savingProject(); })); }
    // Moves the clock to `t` seconds in steps of 10 ms, each write that starts ending
    // before the clock moves on.
    void runTo(double t) {
        while (now() < t - 1e-9) {
            main.advance(std::min(seconds(0.01), seconds(t - now())));
            finishWrite();
        }
    }
    // An exposure edit of the current shot, as the inspector makes one.
    void edit(double exposure, const std::optional<std::string>& key = std::nullopt) {
        Grade grade = studio->currentFrame()->grade;
        grade.exposure = exposure;
        studio->applyGrade(grade, key);
    }
    SavedShoot saved() { return readSavedShoot(url, {}); }
    double savedExposure() { return saved().shoot.items[0].grade.exposure; }
    Recovery record() {
        studio->waitForRecordStores();
        return decodeJson<Recovery>(*defaults.data(Studio::kStoreKey));
    }
};

TEST(StudioAutosave, WritesComeAQuietMomentAfterEditsAndNoLaterThanFourSecondsIntoARun) {
    using Action = std::function<void(Autosaving&, std::size_t)>;
    const Action exposure = [](Autosaving& f, std::size_t i) { f.edit(0.01 * double(i + 1)); };
    struct Case {
        std::string name;
        std::vector<double> times;  // of the actions
        Action action;
        std::vector<double> writes;
    };
    std::vector<double> everyThird;  // 0 s, 0.3 s, … 9.9 s
    for (int i = 0; i < 34; ++i) everyThird.push_back(0.3 * i);
    const std::vector<Case> cases = {
        {"one edit", {0}, exposure, {0.65}},
        {"two edits a moment apart", {0, 0.5}, exposure, {1.15}},
        {"edits every 0.3 s for 10 s", everyThird, exposure, {4.0, 8.2, 10.55}},
        {"the selection alone", {0},
         [](Autosaving& f, std::size_t) { f.studio->selectItem(f.studio->album().items[1].url); }, {}},
        {"the LUT table alone", {0},
         [](Autosaving& f, std::size_t) {
             Session linked = f.studio->album();
             linked.luts.emplace("Teal", f.file("luts/teal.cube"));
             f.studio->replaceSession(std::move(linked));
             f.studio->scheduleSaves();
         },
         {}},
    };
    for (const Case& c : cases) {
        Autosaving f;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            f.runTo(c.times[i]);
            c.action(f, i);
        }
        f.runTo(c.times.back() + 5);
        ASSERT_EQ(f.writes.size(), c.writes.size()) << c.name;
        for (std::size_t i = 0; i < c.writes.size(); ++i) EXPECT_NEAR(f.writes[i], c.writes[i], 1e-6) << c.name;
        EXPECT_FALSE(f.studio->hasUnsavedChanges()) << c.name;
        EXPECT_EQ(f.saved().shoot.items, f.studio->album().items) << c.name;
        EXPECT_EQ(f.studio->project()->revision, readProjectRevision(f.url)) << c.name;
        EXPECT_FALSE(f.studio->project()->saveFailure) << c.name;
    }
}

TEST(StudioAutosave, AnEditWhileAWriteRunsIsWrittenAfterIt) {
    Autosaving f;
    f.background.hold();
    f.edit(0.1);
    f.main.advance(seconds(0.65));
    ASSERT_EQ(f.writes, std::vector<double>{0.65});
    EXPECT_TRUE(f.studio->savingProject());
    f.main.advance(seconds(0.05));
    f.edit(0.2);  // at 0.7 s, the write still in flight
    f.main.advance(seconds(0.8));
    EXPECT_EQ(f.writes.size(), 1u);  // its timer fired at 1.35 s, found the write running and left it
    EXPECT_FALSE(f.studio->automaticSaves().isPending());
    f.background.release();
    f.finishWrite();  // at 1.5 s
    EXPECT_DOUBLE_EQ(f.savedExposure(), 0.1);
    EXPECT_TRUE(f.studio->hasUnsavedChanges());
    f.runTo(3);
    ASSERT_EQ(f.writes.size(), 2u);
    EXPECT_NEAR(f.writes[1], 2.15, 1e-6);  // the end of the write armed it anew
    EXPECT_DOUBLE_EQ(f.savedExposure(), 0.2);
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    // Each write ends with the working set recorded as written.
    EXPECT_EQ(f.record().hasEdits, false);
    EXPECT_DOUBLE_EQ(f.record().session.items[0].grade.exposure, 0.2);
}

TEST(StudioAutosave, AFileChangedOutsidePausesTheAutosaveAndKeepsTheEditsAside) {
    Autosaving f;
    const std::string before = f.read(f.url);
    test::touch(f.url.path(), 1'000'000'000);
    f.edit(0.3);
    f.runTo(1);
    ASSERT_EQ(f.writes.size(), 1u);
    const std::string sentence(messages::kChangedOutside);
    EXPECT_EQ(f.studio->project()->saveFailure, sentence);
    EXPECT_EQ(f.studio->message(), "Autosave paused · " + sentence);
    EXPECT_EQ(f.read(f.url), before);
    // Later edits are not written; the working set keeps them and the pause.
    f.edit(0.4);
    f.runTo(8);
    EXPECT_EQ(f.writes.size(), 1u);
    EXPECT_EQ(f.read(f.url), before);
    EXPECT_TRUE(f.studio->hasUnsavedChanges());
    const Recovery record = f.record();
    EXPECT_EQ(record.saveFailure, sentence);
    EXPECT_EQ(record.hasEdits, true);
    EXPECT_DOUBLE_EQ(record.session.items[0].grade.exposure, 0.4);
}

TEST(StudioAutosave, AShotWhoseLookCannotBeLoadedPausesWithoutAWrite) {
    Autosaving f("/nonexistent-kelmo-resources");  // the Winter look did not load
    ASSERT_FALSE(f.studio->library().contains("Winter"));
    Grade winter = f.studio->currentFrame()->grade;
    winter.look = "Winter";
    f.studio->applyGrade(winter);
    f.runTo(2);
    EXPECT_TRUE(f.writes.empty());
    EXPECT_EQ(f.studio->project()->saveFailure, "A linked LUT is missing. Restore the LUT before saving.");
    EXPECT_EQ(f.studio->message(), "Autosave paused · A linked LUT is missing. Restore the LUT before saving.");
}

TEST(StudioAutosave, WhileLooksImportTheWriteIsPutOffEveryQuietDelay) {
    Autosaving f;
    f.studio->setImportingLooks(true);
    f.edit(0.5);
    for (double t : {0.65, 1.3}) {
        f.runTo(t + 0.001);
        EXPECT_TRUE(f.writes.empty()) << t;
        EXPECT_TRUE(f.studio->automaticSaves().isPending()) << t;
    }
    f.runTo(1.5);
    f.studio->setImportingLooks(false);
    f.runTo(3);
    EXPECT_EQ(f.writes, std::vector<double>{1.95});
    EXPECT_DOUBLE_EQ(f.savedExposure(), 0.5);
}

TEST(StudioAutosave, AnOutcomeArrivingAfterAnotherProjectTookOverIsDropped) {
    for (const bool fails : {false, true}) {
        Autosaving f;
        if (fails) test::touch(f.url.path(), 1'000'000'000);
        f.background.hold();
        f.edit(0.6);
        f.main.advance(seconds(0.65));
        ASSERT_TRUE(f.studio->savingProject());
        const ProjectFileRef left = f.studio->project();
        const ProjectFile leftBefore = *left;
        auto other = ProjectFile::make();
        other->url = Url::fromFilePath((f.root / "Other.kelmo").string());
        f.studio->setProject(other);
        f.studio->showMessage("Opened Other");
        f.background.release();
        f.finishWrite();
        EXPECT_FALSE(other->saveFailure) << fails;
        EXPECT_FALSE(other->modified) << fails;
        EXPECT_FALSE(other->savedItems) << fails;
        EXPECT_EQ(other->snapshotID, 0u) << fails;
        EXPECT_EQ(f.studio->message(), "Opened Other") << fails;
        EXPECT_EQ(left->snapshotID, leftBefore.snapshotID) << fails;
        EXPECT_EQ(left->revision, leftBefore.revision) << fails;
        EXPECT_EQ(f.savedExposure(), fails ? 0 : 0.6) << fails;  // the disk has what the write did
    }
}

TEST(StudioAutosave, QuittingSoonAfterAnEditWritesItBeforeTheLoopReturns) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Autosaving f;  // registers for the quit after the application exists
    f.edit(0.7);
    f.main.advance(seconds(0.2));
    EXPECT_TRUE(f.writes.empty());
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    ASSERT_EQ(QCoreApplication::exec(), 0);
    // Nothing of the hand-run main thread ran since: the quit itself wrote both.
    EXPECT_EQ(f.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(f.savedExposure(), 0.7);
    EXPECT_FALSE(f.studio->savingProject());
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    EXPECT_FALSE(f.studio->automaticSaves().isPending());
    const Recovery record = decodeJson<Recovery>(*f.defaults.data(Studio::kStoreKey));
    EXPECT_EQ(record.hasEdits, false);
    EXPECT_DOUBLE_EQ(record.session.items[0].grade.exposure, 0.7);
    EXPECT_EQ(record.modified, f.studio->project()->modified);
}

TEST(StudioAutosave, ReturningHomeWritesWhatIsPendingFirst) {
    Autosaving f;
    f.edit(0.8);
    f.studio->setBusy("Exporting…");
    f.studio->returnHome();  // refused while a long task runs
    EXPECT_FALSE(f.studio->homeRequested());
    EXPECT_TRUE(f.writes.empty());
    f.studio->setBusy(std::nullopt);

    f.studio->returnHome();
    EXPECT_TRUE(f.studio->homeRequested());
    EXPECT_FALSE(f.studio->message());
    EXPECT_DOUBLE_EQ(f.savedExposure(), 0.8);
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    EXPECT_DOUBLE_EQ(decodeJson<Recovery>(*f.defaults.data(Studio::kStoreKey)).session.items[0].grade.exposure, 0.8);
    // "Continue" only shows the set again: nothing waits to be resumed.
    f.studio->resumeProject();
    EXPECT_FALSE(f.studio->homeRequested());
    EXPECT_FALSE(f.studio->importingLooks());
}

TEST(StudioAutosave, TheUnsavedTestSkipsTheShotsSharedWithTheSavedState) {
    Autosaving f;
    // A large saved set whose saved items are the document's own.
    Session large = f.studio->album();
    for (int i = 0; i < 20'000; ++i) large.items.push_back(Frame{Url::fromFilePath("/big/" + std::to_string(i) + ".jpg")});
    f.studio->replaceSession(large);
    f.studio->project()->savedItems = large.items;
    ++f.studio->project()->snapshotID;
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    EXPECT_TRUE(f.studio->project()->savedItems->sharesElement(12'345, f.studio->album().items));
    // One changed shot is found, and changing it back is found too.
    Frame changed = f.studio->album().items[12'345];
    changed.flag = ShotFlag::pick;
    f.studio->replaceShot(12'345, changed);
    EXPECT_TRUE(f.studio->hasUnsavedChanges());
    changed.flag.reset();
    f.studio->replaceShot(12'345, changed);
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
}

// The answer kept through single-shot edits is the one a full comparison gives, after
// every step, whether the saved items share the document's frames or were read apart
// (as after reopening), and when another part or the count differs.
TEST(StudioAutosave, TheUnsavedAnswerKeptThroughEditsMatchesAFullComparison) {
    struct Step {
        std::size_t shot;
        std::optional<ShotFlag> flag;  // the shot's new flag; none is its saved state
    };
    struct Case {
        const char* name;
        bool shared;           // the saved items are the document's own
        bool timelineDiffers;  // a part other than the shots differs from the saved one
        bool countDiffers;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"one shot and back", true, false, false, {{5, ShotFlag::pick}, {5, std::nullopt}}},
        {"two shots, one back, then the other", true, false, false,
         {{5, ShotFlag::pick}, {40, ShotFlag::reject}, {5, std::nullopt}, {40, std::nullopt}}},
        {"read apart: edits and back", false, false, false,
         {{7, ShotFlag::reject}, {7, ShotFlag::pick}, {9, ShotFlag::pick}, {7, std::nullopt}, {9, std::nullopt}}},
        {"the same shot changed twice", false, false, false, {{3, ShotFlag::pick}, {3, ShotFlag::reject}, {3, std::nullopt}}},
        {"the timeline differs", true, true, false, {{5, ShotFlag::pick}, {5, std::nullopt}}},
        {"the count differs", true, false, true, {{5, ShotFlag::pick}, {5, std::nullopt}}},
    };
    for (const Case& c : cases) {
        Autosaving f;
        Session document = f.studio->album();
        for (int i = 0; i < 60; ++i) document.items.push_back(Frame{Url::fromFilePath("/big/" + std::to_string(i) + ".jpg")});
        f.studio->replaceSession(document);
        ProjectFile& file = *f.studio->project();
        file.savedItems = c.shared ? document.items : ShotList(document.items.toVector());
        if (c.countDiffers) file.savedItems->push_back(Frame{Url::fromFilePath("/big/gone.jpg")});
        file.savedTimeline = document.timeline;
        if (c.timelineDiffers)  // absent differs from empty
            file.savedTimeline = document.timeline ? std::nullopt : std::optional(std::vector<TimelineCut>{});
        file.savedMix = document.audioMix;
        file.savedCanvas = document.canvas;
        ++file.snapshotID;
        const auto fullComparison = [&] {
            const Session& now = f.studio->album();
            return !(*file.savedItems == now.items) || file.savedTimeline != now.timeline ||
                   file.savedMix != now.audioMix || file.savedCanvas != now.canvas;
        };
        EXPECT_EQ(f.studio->hasUnsavedChanges(), fullComparison()) << c.name;
        for (std::size_t n = 0; n < c.steps.size(); ++n) {
            Frame shot = f.studio->album().items[c.steps[n].shot];
            shot.flag = c.steps[n].flag;
            f.studio->replaceShot(c.steps[n].shot, shot);
            EXPECT_EQ(f.studio->hasUnsavedChanges(), fullComparison()) << c.name << ", step " << n;
        }
        // Every case ends with the shots as saved: only another part keeps it changed.
        EXPECT_EQ(f.studio->hasUnsavedChanges(), c.timelineDiffers || c.countDiffers) << c.name;
    }
}

}  // namespace
}  // namespace kelmo
