/*
 * Puts a Grade Shoot sheet on a real Studio through StudioShootHost and checks what passes between
 * them: the snapshot the sheet works from, the saved Version B grades, refusals and staleness.
 * ShootOnStudio builds the studio and host at once, while open() makes the sheet with fake work
 * and runs both executors until nothing is pending. Tests that need a changed album therefore
 * change it before open(), and a change made after it is an edit under an open sheet.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/core/Problem.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"
#include "studio/StudioShootHost.h"

namespace kelmo {
namespace {

// A studio whose items decode to flat grey, and a Grade Shoot sheet on it whose
// measuring and rendering are quick fakes: what is under test is the studio's part.
struct ShootOnStudio {
    ManualMainExecutor main;
    ManualMainExecutor background;
    MemoryUserDefaults defaults;
    // The host refers to the studio and the sheet to the host, so they are declared in that order
    // and destroyed in the reverse one.
    std::unique_ptr<Studio> studio;
    std::unique_ptr<StudioShootHost> host;
    std::unique_ptr<shoot::ShootStudio> sheet;
    bool dismissed = false;

    explicit ShootOnStudio(int count) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(std::to_string(i) + ".jpg");
        studio = test::studioShowing(main, [](const Frame&, double, double) { return test::flatPicture(); }, names);
        host = std::make_unique<StudioShootHost>(*studio);
    }

    // Stands in for the slow steps. Frames pass through preparation unchanged, analysis reports
    // for each shot the grade it already has, the prompt is ignored in favour of the natural
    // style, and rendering returns the same small bitmap twice.
    shoot::ShootWork work() {
        shoot::ShootWork w;
        w.prepare = [](const std::vector<Frame>& frames, bool, const CancellationToken&) {
            return CameraInput::Prepared{frames, {}};
        };
        w.analyze = [](const std::vector<Frame>& frames, const Url& reference, const Engine::CubeLibrary&,
                       const shoot::ShootProgress&, const CancellationToken&) {
            shoot::ShootGrade g;
            g.reference = reference;
            for (const Frame& f : frames) {
                shoot::ShotResult r;
                // Results carry the frame's own URL, which is also how the proposals are looked up
                // in the first test.
                r.url = f.url;
                r.shot = shoot::Shot{};
                r.shot->grade = f.grade;
                r.shot->analysis.grade = f.grade;
                r.shot->analyses = {r.shot->analysis};
                g.add(r);
            }
            return g;
        };
        w.parse = [](const std::string&, bool, Clock::Duration, const CancellationToken&) {
            LookPromptResult parsed;
            parsed.intent.style = GradeIntent::Style::natural;
            return parsed;
        };
        w.render = [](const Frame&, const Grade&, const Engine::CubeLibrary&, const CancellationToken&) {
            const pixel::Bitmap grey(4, 3, pixel::PixelFormat::RGBA8);
            return std::pair(grey, grey);
        };
        return w;
    }

    shoot::ShootStudio& open() {
        sheet = std::make_unique<shoot::ShootStudio>(*host, work(), defaults, main, background);
        // Set before show(), so that a dismissal at any later point is recorded.
        sheet->dismiss = [this] { dismissed = true; };
        sheet->show();
        // Work finished on one executor may queue more on the other. The loop ends after a pass in
        // which neither ran anything; the sum makes sure both are run on each pass.
        while (background.runPending() + main.runPending() > 0) {
        }
        return *sheet;
    }
};

TEST(StudioShootHost, TheSheetSavesVersionBAndLeavesTheDocumentAloneUntilThen) {
    ShootOnStudio f(3);
    const Session before = f.studio->album();
    shoot::ShootStudio& sheet = f.open();
    ASSERT_TRUE(sheet.scope());
    EXPECT_EQ(sheet.focusURL(), f.studio->currentFrame()->url);
    EXPECT_TRUE(sheet.isSnapshotCurrent());
    EXPECT_TRUE(sheet.canSave());
    EXPECT_TRUE(f.studio->album() == before);  // measuring and proposing never edit
    // Copied before saving, so the saved grade is compared with what the sheet proposed at this
    // point.
    const Grade proposed = sheet.proposals().at(f.studio->album().items[1].url);
    EXPECT_NE(proposed, before.items[1].grade);
    sheet.save(false);
    EXPECT_TRUE(f.dismissed);
    EXPECT_FALSE(sheet.saveError());
    EXPECT_EQ(f.studio->message(), "Saved Version B for 3 shots · Ctrl+Z to undo");
    EXPECT_EQ(f.studio->album().items[1].grade, proposed);
    EXPECT_EQ(f.studio->album().items[1].versionB, true);
}

TEST(StudioShootHost, ARefusalOfTheStudioLandsInSaveError) {
    ShootOnStudio f(3);
    Session session = f.studio->album();
    // One shot out of three already has a Version B, and that is enough to make save(false)
    // refuse.
    session.items.update(2, [](Frame& shot) { shot.alternate = Grade{}; });
    f.studio->replaceSession(session);
    // Replacing the session sets off a new preview, and the sheet is opened once that has arrived.
    f.main.runUntil([&] { return f.studio->preview().has_value(); });
    shoot::ShootStudio& sheet = f.open();
    ASSERT_TRUE(sheet.canSave());
    sheet.save(false);
    EXPECT_EQ(sheet.saveError(), "Confirm replacing existing Version B grades first.");
    EXPECT_FALSE(sheet.saving());
    EXPECT_FALSE(f.dismissed);
    // The first shot had no Version B to replace, yet it is not saved either: the refusal covers
    // the whole set.
    EXPECT_FALSE(f.studio->album().items[0].versionB);
}

TEST(StudioShootHost, AnEditUnderTheSheetMakesItStale) {
    ShootOnStudio f(3);
    shoot::ShootStudio& sheet = f.open();
    ASSERT_TRUE(sheet.isSnapshotCurrent());
    Session session = f.studio->album();
    session.items.update(1, [](Frame& shot) { shot.grade.exposure = 1; });
    // The test calls nothing on the sheet after this; the two checks below have to find the
    // difference from its snapshot by themselves.
    f.studio->replaceSession(session);
    EXPECT_FALSE(sheet.isSnapshotCurrent());
    EXPECT_FALSE(sheet.canSave());
}

TEST(StudioShootHost, FewerThanTwoShotsGiveNoSnapshot) {
    ShootOnStudio f(1);
    shoot::ShootStudio& sheet = f.open();
    EXPECT_FALSE(sheet.scope());
    EXPECT_FALSE(sheet.analysis());
}

}  // namespace
}  // namespace kelmo
