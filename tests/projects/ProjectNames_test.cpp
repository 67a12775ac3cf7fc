/*
 * Checks how a project's title is cut from its path, and which bare file names count as projects
 * or as snapshots. Every row carries its expected answer and is printed on failure, so a new case
 * needs only a new row.
 */
#include "projects/ProjectNames.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

// One extension is dropped, with .kelmo.json counting as one: Trip.json.kelmo keeps its .json and
// Trip.v2.kelmo its .v2.
TEST(ProjectNames, TitlesDropTheProjectExtensionsInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"/p/Trip.kelmo", "Trip"},          {"/p/Trip.kelmo.json", "Trip"}, {"/p/Trip.KELMO.json", "Trip"},
        {"/p/Trip.json", "Trip"},           {"/p/Trip.Kelmo", "Trip"},      {"/p/Trip.v2.kelmo", "Trip.v2"},
        {"/p/Trip.json.kelmo", "Trip.json"}, {"/p/Trip", "Trip"},           {"/p/Caf\xC3\xA9 day.kelmo", "Caf\xC3\xA9 day"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(projectTitle(Url::fromFilePath(path)), title) << path;
}

TEST(ProjectNames, ProjectFilesAndSnapshots) {
    struct Case {
        const char* name;
        bool project;
        bool snapshot;
    };
    // Every snapshot here is also a project: plain .json makes both answers true, while
    // .kelmo.json is a project only. A bare .kelmo has no stem and is neither.
    const Case cases[] = {
        {"Trip.kelmo", true, false},       {"Trip.KELMO", true, false}, {"Trip.kelmo.json", true, false},
        {"Trip.Kelmo.JSON", true, false},  {"Trip.json", true, true},   {"shoot.JSON", true, true},
        {"Trip.txt", false, false},        {".kelmo", false, false},    {"kelmo", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isProjectFileName(c.name), c.project) << c.name;
        EXPECT_EQ(isSnapshotFileName(c.name), c.snapshot) << c.name;
    }
}

}  // namespace
}  // namespace kelmo
