#pragma once
// A studio for the inspector's tests: the studio tests' grey picture for every shot
// on a hand-driven main executor, scripted panels, and the view tests' application.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "ui/TestApplication.h"
#include "studio/ScriptedDialogs.h"
#include "studio/StudioFixtures.h"

namespace kelmo::test {

struct InspectorStudio : ScratchStudio {
    ScriptedDialogs dialogs;

    InspectorStudio() {
        application();
        StudioEnvironment environment = greyEnvironment(main);
        environment.dialogs = &dialogs;
        environment.resources = KELMO_RESOURCES;
        studio = std::make_unique<Studio>(environment);
    }
    // A set of the named shots below "/set/", the first current, decoded and developed.
    bool open(const std::vector<std::string>& names) {
        Session session;
        for (const auto& name : names) session.items.push_back(Frame{Url::fromFilePath("/set/" + name)});
        session.selected = session.items.front().url;
        studio->replaceSession(std::move(session));
        studio->reconcilePreviews();
        return main.runUntil([&] { return studio->preview().has_value() && studio->canGradeCurrentShot(); });
    }
    bool open(std::size_t count) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) names.push_back("IMG_" + std::to_string(i) + ".jpg");
        return open(names);
    }
    const Frame& shot() const { return studio->album().items[studio->selectedIndex()]; }
    // Puts a grade on the current shot without an undo step of the test's own.
    void setGrade(const Grade& grade) {
        studio->applyGrade(grade);
        main.advance(seconds(1));  // the next edit starts a step of its own
    }
    // A 2-point identity cube file below the scratch folder.
    Url cubeFile(const std::string& name, bool valid = true) {
        std::string text = "LUT_3D_SIZE 2\n";
        for (int b = 0; b < 2; ++b)
            for (int g = 0; g < 2; ++g)
                for (int r = 0; r < 2; ++r)
                    text += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
        if (!valid) text = "LUT_3D_SIZE 2\n0 0 0\nnot a number\n";
        return file("luts/" + name + ".cube", text);
    }
    // Imports the files as looks through the LUT panel and waits for the import.
    bool importLooks(const std::vector<Url>& urls) {
        dialogs.answerOpen(urls);
        studio->importLUTsFromPanel(false);
        return main.runUntil([&] { return !studio->importingLooks(); });
    }
};

}  // namespace kelmo::test
