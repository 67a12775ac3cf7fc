/*
 * Drives the camera panel against a real studio with a replaceable detector. A detection runs on
 * the panel's executor, reports to the main executor, and only then changes the shot through the
 * studio. Most tests hold both stages and release them by hand, which leaves a gap for edits or
 * closing in between. The last test uses a gated executor with its own thread instead, to check
 * that destroying the panel waits for work under way.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "engine/cameras/CameraTransform.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/CameraPanel.h"
#include "studio/Studio.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"
#include "support/HeldExecutor.h"

namespace kelmo {
namespace {

using test::HeldExecutor;

// Members are destroyed in reverse order, so the panel goes before the studio it refers to, and
// the main executor outlives both. The callbacks capture this, so a fixture must stay where it was
// built.
struct Panel {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    std::shared_ptr<HeldExecutor> pool = std::make_shared<HeldExecutor>();
    std::unique_ptr<CameraPanel> panel;
    // What the detector answers. It is read when the detection runs, not when the fixture is
    // built, so a test can change it beforehand.
    std::optional<CameraProfile> found = CameraProfile::vLog;
    int browsed = 0;

    Panel() {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = [](const Frame&, double, double) {
            Source s;
            s.image = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 32, 24});
            s.duration = 10;
            s.frameRate = 25;
            return s;
        };
        studio = std::make_unique<Studio>(environment);
        studio->setCameraDetector([this](const Url&, const CancellationToken&) { return found; });
        Session session;
        session.items.push_back(Frame{Url::fromFilePath("/s/A001.mov")});
        session.items.push_back(Frame{Url::fromFilePath("/s/A002.mov")});
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // The panel is created only once the selected shot has a preview, so each test starts from
        // a loaded shot.
        main.runUntil([&] { return studio->preview().has_value(); });
        panel = std::make_unique<CameraPanel>(*studio, [this] { ++browsed; }, pool);
    }
    // Looks up the selected shot on each call, so after a selection change it returns the new one.
    const Frame& shot() const { return studio->album().items[studio->selectedIndex()]; }
    // The order matters: the pool's work posts the report that the main executor then delivers.
    // Run the other way round, the report would still be waiting.
    void finishDetection() {
        pool->runWaiting();
        main.runPending();
    }
};

// The title expected when a recorded profile is set and no other output is chosen.
std::string sdr(CameraProfile p) { return conversionTitle(p); }

TEST(CameraPanel, ChoicesEditThroughTheStudioAndRepeatsAddNoStep) {
    Panel f;
    f.panel->openChooser();
    f.panel->choose({CameraChoice::Kind::recorded, CameraProfile::sLog3});
    EXPECT_EQ(f.shot().grade.camera, sdr(CameraProfile::sLog3));
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    f.panel->choose({CameraChoice::Kind::recorded, CameraProfile::sLog3});
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    f.main.advance(seconds(1));
    // An output choice builds on the recorded profile, so the title now names sLog3 to logC4.
    // Choosing rec709 next drops the output and keeps sLog3.
    f.panel->choose({CameraChoice::Kind::output, CameraProfile::logC4});
    EXPECT_EQ(f.shot().grade.camera, (CameraTransform{CameraProfile::sLog3, CameraProfile::logC4}.title()));
    f.panel->choose({CameraChoice::Kind::rec709});
    EXPECT_EQ(f.shot().grade.camera, sdr(CameraProfile::sLog3));
    f.panel->choose({CameraChoice::Kind::remove});
    EXPECT_FALSE(f.shot().grade.camera);
    // Counted afresh here, so the check below depends only on the repeated removal and not on how
    // many steps came before.
    const auto steps = f.studio->undoStack().size();
    f.panel->choose({CameraChoice::Kind::none});  // none already
    EXPECT_EQ(f.studio->undoStack().size(), steps);
    EXPECT_TRUE(f.panel->showingChooser());  // a choice never closes the chooser
}

TEST(CameraPanel, ADetectionStoresTheProfileAndConvertsAsOneStep) {
    Panel f;
    f.panel->openChooser();
    f.panel->detect();
    EXPECT_TRUE(f.panel->detecting());
    f.finishDetection();
    EXPECT_FALSE(f.panel->detecting());
    // The detection writes two things, the profile on the shot and the conversion in its grade,
    // but only the grade is subject to undo.
    EXPECT_EQ(f.shot().detectedCamera, CameraProfile::vLog);
    EXPECT_EQ(f.shot().grade.camera, sdr(CameraProfile::vLog));
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(cameraSummary(f.shot()).badge, "Detected");
    // Undo takes the conversion back and keeps the detected profile.
    f.studio->stepHistory(false);
    EXPECT_FALSE(f.shot().grade.camera);
    EXPECT_EQ(f.shot().detectedCamera, CameraProfile::vLog);
}

TEST(CameraPanel, StaleDetectionsAreDropped) {
    struct Case {
        const char* name;
        // Runs after detect() has queued its work and before that work is released, so the result
        // arrives in a changed situation.
        std::function<void(Panel&)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"chooser closed", [](Panel& f) { f.panel->closeChooser(); }},
        {"another shot", [](Panel& f) { f.studio->selectAdjacentShot(1); }},
        {"the shot's grade changed",
         [](Panel& f) {
             Grade g = f.shot().grade;
             g.exposure = 1;
             f.studio->applyGrade(g);
         }},
    };
    for (const Case& c : cases) {
        Panel f;
        f.panel->openChooser();
        f.panel->detect();
        c.meanwhile(f);
        f.finishDetection();
        EXPECT_FALSE(f.panel->detecting()) << c.name;
        // In the "another shot" case shot() is already the second shot, so these checks prove that
        // the first shot's result did not land on it.
        EXPECT_FALSE(f.shot().grade.camera) << c.name;
        EXPECT_FALSE(f.shot().detectedCamera) << c.name;
        EXPECT_FALSE(f.panel->detectionNote()) << c.name;
    }
}

TEST(CameraPanel, NoProfileLeavesANoteThatReopeningClears) {
    Panel f;
    // With no value here the detector succeeds but finds nothing, which is the path that leaves
    // the note.
    f.found.reset();
    f.panel->openChooser();
    f.panel->detect();
    f.finishDetection();
    EXPECT_EQ(f.panel->detectionNote(), kNoProfileNote);
    EXPECT_FALSE(f.shot().grade.camera);
    // An imported LUT keeps the note; a profile choice clears it.
    f.panel->choose({CameraChoice::Kind::importedLUT, std::nullopt, "Film.cube"});
    EXPECT_TRUE(f.panel->detectionNote());
    f.panel->closeChooser();
    f.panel->openChooser();
    EXPECT_FALSE(f.panel->detectionNote());
}

TEST(CameraPanel, ClosesWhenTheShotChangesAndBeforeLUTSources) {
    Panel f;
    f.panel->openChooser();
    f.studio->selectAdjacentShot(1);
    EXPECT_FALSE(f.panel->showingChooser());
    f.panel->openChooser();
    Grade g = f.shot().grade;
    g.exposure = 2;
    f.studio->applyGrade(g);  // the same shot: stays open
    EXPECT_TRUE(f.panel->showingChooser());
    f.panel->browseLUTs();
    EXPECT_FALSE(f.panel->showingChooser());
    EXPECT_EQ(f.browsed, 1);
    f.panel->openChooser();
    f.studio->beginOperation("Busy");
    // The operation begun above makes the studio busy, so this shows that closing does not depend
    // on the request being accepted.
    f.panel->chooseLUTFile();  // refused by the studio; the chooser still closes
    EXPECT_FALSE(f.panel->showingChooser());
    f.studio->endOperation();
    f.panel->setAutoCamera(false);
    EXPECT_FALSE(f.studio->autoCamera());
}

// Destroying the panel must both cancel and wait. Without the cancel the first detector would loop
// forever; without the wait it could still be using this test's local variables after they are
// gone.
TEST(CameraPanel, ClosingCancelsTheDetectionOnItsWayAndWaitsForIt) {
    Panel p;
    auto gated = std::make_shared<test::GatedExecutor>();
    // A detection that reads until it is cancelled.
    std::atomic<bool> reading{false}, ended{false};
    p.studio->setCameraDetector([&](const Url&, const CancellationToken& cancel) -> std::optional<CameraProfile> {
        reading = true;
        while (!cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
        throw Cancelled{};
    });
    // Replaces the fixture's panel, whose held pool would not start the detection until told to,
    // leaving the wait for reading below without an end.
    p.panel = std::make_unique<CameraPanel>(*p.studio, [] {}, gated);
    p.panel->openChooser();
    p.panel->detect();
    while (!reading) std::this_thread::yield();
    p.panel.reset();
    EXPECT_TRUE(ended) << "the panel cancelled the detection and waited for it to stop";

    // A detection that ends while the report is held: closing waits for it.
    p.studio->setCameraDetector([](const Url&, const CancellationToken&) { return std::optional(CameraProfile::vLog); });
    // Keeps the detection's report from completing, so the panel is closed at the moment when the
    // result is known but not yet delivered.
    p.main.holdPostsFrom(test::threadOf(*gated));
    p.panel = std::make_unique<CameraPanel>(*p.studio, [] {}, gated);
    p.panel->openChooser();
    p.panel->detect();
    ASSERT_TRUE(p.main.waitForHeldPost()) << "the detection reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(p.main, [&] { p.panel.reset(); }));
    // Delivers what is left after the panel is gone; the report must cope with that without
    // touching it.
    p.main.runPending();  // the report finds no panel
}

}  // namespace
}  // namespace kelmo
