#pragma once
// A studio that saves and opens projects below a scratch folder: user defaults in
// memory, panels and alerts from a script, grey pictures for every item, and its
// background writes on an executor the test may hold back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/defaults/UserDefaults.h"
#include "projects/Projects.h"
#include "studio/GatedExecutor.h"
#include "studio/ScriptedDialogs.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo::test {

struct ProjectStudio : ScratchStudio {
    MemoryUserDefaults defaults;
    ScriptedDialogs dialogs;
    GatedExecutor background;
    std::vector<Url> revealed;
    std::string unreadable;  // a path the readability test refuses

    explicit ProjectStudio(std::string resources = KELMO_RESOURCES) {
        StudioEnvironment environment = greyEnvironment(main, &defaults);
        environment.resources = std::move(resources);
        environment.dialogs = &dialogs;
        environment.revealInFiles = [this](const Url& url) { revealed.push_back(url); };
        environment.readable = [this](const std::string& path) {
            return path != unreadable && std::filesystem::exists(path);
        };
        environment.background = &background;
        studio = std::make_unique<Studio>(environment);
        studio->restoreWorkingSet();  // loads Winter
    }
    // The studio goes before what it was given.
    ~ProjectStudio() { studio.reset(); }

    // Photos (and clips) written below the root, installed as an untitled set.
    Session setOf(std::initializer_list<const char*> names) {
        Session s;
        for (const char* name : names) s.items.push_back(Frame{file(std::string("shoot/") + name, "picture")});
        s.selected = s.items.front().url;
        return s;
    }
    // Installs an untitled set and waits for its linked LUTs to load.
    void install(Session s) {
        studio->didOpenProject(std::move(s), {}, std::nullopt);
        ASSERT_TRUE(main.runUntil([&] { return !studio->importingLooks(); }, seconds(20)));
    }

    // A project file written below the root, as Save would write it.
    Url project(const std::string& name, const Session& s) {
        const Url url = Url::fromFilePath((root / name).string());
        std::filesystem::create_directories((root / name).parent_path());
        writeSavedShoot(savedShootVersion(s), url, false, std::nullopt);
        return url;
    }
    // Opens and waits until the open has ended.
    void open(const Url& url) {
        studio->openProjectInTask(url);
        ASSERT_TRUE(main.runUntil([&] { return !studio->openingProject(); }, seconds(20)));
    }
    std::string read(const Url& url) {
        std::ifstream in(url.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

}  // namespace kelmo::test
