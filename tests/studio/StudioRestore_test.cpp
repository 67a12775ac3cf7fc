#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"

#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/Recovery.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

struct Restarting {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Studio> studio;

    void start(std::string resources = KELMO_RESOURCES) {
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.resources = std::move(resources);
        environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded in this test"); };
        studio = std::make_unique<Studio>(environment);
        studio->restoreWorkingSet();
    }
};

TEST(StudioRestore, TheWinterLookComesFromTheResources) {
    Restarting r;
    r.start();
    EXPECT_TRUE(r.studio->library().contains("Winter"));
    EXPECT_EQ(r.studio->libraryRevision(), 1u);
    EXPECT_TRUE(r.studio->homeRequested());

    Restarting missing;
    missing.start("/nonexistent-kelmo-resources");
    EXPECT_EQ(missing.studio->issue(), "The bundled Winter look could not be found.");
    EXPECT_FALSE(missing.studio->library().contains("Winter"));
}

TEST(StudioRestore, TheLastWorkingSetComesBackWaitingToBeContinued) {
    Recovery record;
    record.session.items = {Frame{Url::fromFilePath("/s/a.jpg")}, Frame{Url::fromFilePath("/s/b.jpg")}};
    record.session.selected = record.session.items[1].url;
    record.projectURL = Url::fromFilePath("/p/Trip.kelmo");
    record.hasEdits = false;
    Restarting r;
    r.defaults.setData(Studio::kStoreKey, encodeJson(record));
    r.defaults.setData(Studio::kRecentKey, R"(["/p/Trip.kelmo","/p/Older.kelmo"])");
    r.start();
    EXPECT_EQ(r.studio->album(), record.session);
    EXPECT_TRUE(r.studio->project()->needsResume);
    EXPECT_EQ(r.studio->project()->url, record.projectURL);
    EXPECT_FALSE(r.studio->hasUnsavedChanges());  // saved items came with hasEdits false
    EXPECT_TRUE(r.studio->undoStack().empty());
    ASSERT_EQ(r.studio->recentProjects().size(), 2u);
    EXPECT_EQ(r.studio->recentProjects()[1], Url::fromFilePath("/p/Older.kelmo"));

    // Until it is continued, edits leave the record as it was.
    const auto before = r.defaults.data(Studio::kStoreKey);
    r.studio->persistWorkingSet(false, false);
    EXPECT_EQ(r.defaults.data(Studio::kStoreKey), before);
    r.studio->resumeProject();
    EXPECT_FALSE(r.studio->homeRequested());
    EXPECT_FALSE(r.studio->project()->needsResume);
}

TEST(StudioRestore, AnUnreadableRecordIsKeptUnderANewKeyAndTheSetStartsEmpty) {
    Restarting r;
    r.defaults.setData(Studio::kStoreKey, "{\"items\": 3}");
    r.start();
    EXPECT_EQ(r.studio->issue(), "Kelmo could not read the previous set. A recovery copy was kept in computer preferences.");
    EXPECT_TRUE(r.studio->album().items.empty());
    EXPECT_EQ(r.defaults.data(Studio::kStoreKey), "{\"items\": 3}");  // left as it was
}

TEST(StudioRestore, RecentProjectsKeepEightNewestFirstWithoutDuplicates) {
    Restarting r;
    r.start();
    for (int i = 0; i < 10; ++i) r.studio->rememberRecentProject(Url::fromFilePath("/p/" + std::to_string(i) + ".kelmo"));
    r.studio->rememberRecentProject(Url::fromFilePath("/p/5.kelmo"));
    const auto& list = r.studio->recentProjects();
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0], Url::fromFilePath("/p/5.kelmo"));
    EXPECT_EQ(list[1], Url::fromFilePath("/p/9.kelmo"));
    EXPECT_EQ(std::count(list.begin(), list.end(), Url::fromFilePath("/p/5.kelmo")), 1);
    auto stored = nlohmann::json::parse(*r.defaults.data(Studio::kRecentKey));
    EXPECT_EQ(stored[0], "/p/5.kelmo");
}

}  // namespace
}  // namespace kelmo
