/*
 * Runs grade edits, looks, camera input, versions, white balance picks and trims through Studio
 * and checks the document, the undo history and the message after each. Editing opens a studio on
 * its first shot with a flat grey source and a hand-driven clock, so the time between edits is
 * exact. Most edits copy the selected shot's grade, change the copy and hand it to applyGrade,
 * which compares it with the stored one. Methods that take a snapshot refuse one that an edit has
 * made stale. The spot white balance measurement is also tested directly, without a studio.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"
#include "engine/meter/SpotWhiteBalance.h"

namespace kelmo {
namespace {

// A studio showing its first shot, with pictures published as the pipeline would.
struct Editing {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;

    explicit Editing(std::vector<std::string> names = {"a.jpg", "b.jpg"}, double grey = 0.18) {
        // The grey level is captured by value because the constructor's parameter is gone by the
        // time a later load runs the function.
        studio = test::studioShowing(main, [grey](const Frame&, double, double) { return test::flatClip(grey); }, names);
    }
    // Refers into the album as it is now. Tests that change a grade copy it first and call this
    // again after the edit.
    const Frame& shot() const { return studio->album().items[studio->selectedIndex()]; }
};

// An edit joins the step before it when both carry the same key and little time has passed: 0.3 s
// joins, 0.5 s doesn't. The counts run 1, 1, 2 for "exposure", 3 after the key changes, 5 after
// two edits without a key, then 6 for the whole drag.
TEST(StudioEdits, KeyedEditsCoalesceWithinTheWindow) {
    Editing f;
    Grade g = f.shot().grade;
    // Each call changes the exposure whatever the key says, so only the key and the clock decide
    // whether steps merge.
    auto edit = [&](double exposure, std::optional<std::string> key) {
        g.exposure = exposure;
        f.studio->applyGrade(g, key);
    };
    edit(0.1, "exposure");
    f.main.advance(seconds(0.3));
    edit(0.2, "exposure");
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    f.main.advance(seconds(0.5));
    edit(0.3, "exposure");
    EXPECT_EQ(f.studio->undoStack().size(), 2u);
    edit(0.4, "warmth");
    EXPECT_EQ(f.studio->undoStack().size(), 3u);
    // Two missing keys don't count as equal: these edits follow each other with no time between
    // them and still make two steps.
    edit(0.5, std::nullopt);
    edit(0.6, std::nullopt);
    EXPECT_EQ(f.studio->undoStack().size(), 5u);
    // A drag with an event every 0.2 s for 5 s is one step.
    for (int i = 0; i < 25; ++i) {
        // The gaps add up to 25 × 0.2 = 5 s, far past the window. One step is possible only if the
        // window is counted from the latest edit and not from the first.
        f.main.advance(seconds(0.2));
        edit(1 + i * 0.01, "shadows");
    }
    EXPECT_EQ(f.studio->undoStack().size(), 6u);
    // An unchanged grade changes nothing.
    f.studio->applyGrade(f.shot().grade);
    EXPECT_EQ(f.studio->undoStack().size(), 6u);
}

// The history holds 45 steps and drops the oldest. After 46 edits the steps hold the exposures
// 0.01 to 0.45, since the starting state was pushed out, so 45 undos end at 0.01.
TEST(StudioEdits, FortySixEditsKeepFortyFiveUndoSteps) {
    Editing f;
    Grade g = f.shot().grade;
    for (int i = 1; i <= 46; ++i) {
        g.exposure = i * 0.01;
        // Passing no key makes each edit its own step; with a shared key they would merge, as the
        // clock stands still here.
        f.studio->applyGrade(g);
    }
    EXPECT_EQ(f.studio->undoStack().size(), 45u);
    for (int i = 0; i < 45; ++i) f.studio->stepHistory(false);
    EXPECT_FALSE(f.studio->canUndo());
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.01);  // the state before the first edit is gone
    f.studio->stepHistory(false);  // the 46th does nothing
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.01);
    EXPECT_EQ(f.studio->redoStack().size(), 45u);
    // Redo goes forward one state, from 0.01 to 0.02, and leaves 44 more for the next edit to
    // discard.
    f.studio->stepHistory(true);
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.02);
    // A new edit ends redo.
    g.exposure = 1;
    f.studio->applyGrade(g);
    EXPECT_FALSE(f.studio->canRedo());
}

// The states run 0.1, 0.2, back to 0.1, then 0.3. If the redo entry for 0.2 outlived the new edit,
// the redo below would replace 0.3 with a state from the dropped branch.
TEST(StudioEdits, AnEditAfterAnUndoEndsRedo) {
    Editing f;
    Grade g = f.shot().grade;
    for (const double exposure : {0.1, 0.2}) {
        g.exposure = exposure;
        f.studio->applyGrade(g);
    }
    f.studio->stepHistory(false);
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.1);
    g.exposure = 0.3;
    f.studio->applyGrade(g);
    EXPECT_TRUE(f.studio->redoStack().empty());
    f.studio->stepHistory(true);  // nothing to redo
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.3);
    // Undo then redo lands on the last edit, not on the one undone before it.
    f.studio->stepHistory(false);
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.1);
    f.studio->stepHistory(true);
    EXPECT_DOUBLE_EQ(f.shot().grade.exposure, 0.3);
    EXPECT_FALSE(f.studio->canRedo());
}

TEST(StudioEdits, AnEditEndsTheWaitForTheFirstBalance) {
    Editing f;
    // This is a copy: changing it leaves the open document alone until replaceSession puts it in
    // place.
    Session s = f.studio->album();
    s.items.update(0, [](Frame& shot) { shot.needsBalance = true; });
    f.studio->replaceSession(s);
    f.studio->applyGrade(f.shot().grade);  // unchanged: the flag stays
    EXPECT_TRUE(f.shot().needsBalance);
    Grade g = f.shot().grade;
    g.tint = 3;
    f.studio->applyGrade(g);
    EXPECT_FALSE(f.shot().needsBalance);
}

// One grade edit has to keep several things in step: the pick count, the preparing state, a single
// album announcement, and an undo step that shares the unedited frames instead of copying them.
TEST(StudioEdits, AGradeEditReplacesTheOneShotAndAnnouncesTheDocumentOnce) {
    Editing f({"a.jpg", "b.jpg", "c.jpg"});
    f.studio->setShotFlag(ShotFlag::pick, f.studio->album().items[2].url);
    Session waiting = f.studio->album();
    waiting.items.update(0, [](Frame& shot) { shot.needsBalance = true; });
    f.studio->replaceSession(waiting);
    EXPECT_EQ(f.studio->pickCount(), 1u);
    EXPECT_TRUE(f.studio->isPreparing());
    // A full copy from before the edit, to compare with what the undo step holds.
    const Session before = f.studio->album();
    int announced = 0;
    QObject::connect(f.studio.get(), &Studio::changed, [&](Studio::Property property) {
        // The comparison adds 1 for an album change and 0 for other properties, so signals about
        // the rest of the studio don't disturb the count.
        announced += property == Studio::Property::album;
    });

    Grade g = f.shot().grade;
    g.exposure = 0.7;
    f.studio->applyGrade(g, "exposure");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(f.shot().grade.exposure, 0.7);
    EXPECT_FALSE(f.studio->isPreparing());  // the edit ended the only wait
    EXPECT_EQ(f.studio->pickCount(), 1u);
    // The undo step holds the document as it was, sharing every frame but the edited one.
    const Session& undo = f.studio->undoStack().back().first;
    EXPECT_EQ(undo, before);
    EXPECT_FALSE(undo.items.sharesElement(0, f.studio->album().items));
    EXPECT_TRUE(undo.items.sharesElement(1, f.studio->album().items));
    EXPECT_TRUE(undo.items.sharesElement(2, f.studio->album().items));

    // Without a URL the flag goes to the selected shot. The pick is a step of its own: undoing it
    // lowers the count to 1 and keeps the exposure of 0.7.
    f.studio->setShotFlag(ShotFlag::pick);  // the edited shot, now picked too
    EXPECT_EQ(f.studio->pickCount(), 2u);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->pickCount(), 1u);
    EXPECT_EQ(f.shot().grade.exposure, 0.7);
}

// A file already in the table keeps the name it has there, whatever name is asked for. Otherwise
// the name must be free in the table and not one of the built-in ones such as "Clean"; if it's
// taken, a number from 2 upwards is added until it's free.
TEST(StudioEdits, LookNamesNeverCollide) {
    LUTTable luts;
    const Url a = Url::fromFilePath("/l/a.cube"), b = Url::fromFilePath("/l/b.cube"), c = Url::fromFilePath("/l/c.cube");
    EXPECT_EQ(Studio::lookName(luts, {"Clean", a}), "Clean 2");
    luts = {{"Film", b}};
    EXPECT_EQ(Studio::lookName(luts, {"Film", a}), "Film 2");
    luts["Film 2"] = c;
    EXPECT_EQ(Studio::lookName(luts, {"Film", a}), "Film 3");
    // Now a.cube itself is listed, so its own entry "Other" wins over both "Film" and the next
    // free "Film 3".
    luts["Other"] = a;
    EXPECT_EQ(Studio::lookName(luts, {"Film", a}), "Other");
    EXPECT_EQ(Studio::lookName(luts, {"Panasonic V-Log → SDR", c}), "Film 2") << "linked file keeps its name";
    EXPECT_EQ(Studio::lookName({}, {"Panasonic V-Log → SDR", a}), "Panasonic V-Log → SDR 2");
}

// The resulting grade comes back as the return value, built from the snapshot passed in. The cases
// below are therefore set up by editing the local snapshot instead of the document.
TEST(StudioEdits, GradeApplyingLUTChecksInTheStatedOrder) {
    Editing f;
    auto snapshot = f.studio->currentGradeSnapshot();
    ASSERT_TRUE(snapshot);
    const Url teal = Url::fromFilePath("/l/teal.cube");
    // The snapshot is captured by reference, so the changes made to it further down apply to later
    // calls.
    auto message = [&](LUTOption o, bool camera, double s) {
        try {
            f.studio->gradeApplyingLUT(o, camera, s, *snapshot);
            return std::string();
        } catch (const Problem& p) {
            return std::string(p.what());
        }
    };
    EXPECT_EQ(message({"Teal", teal}, false, 1.2), "Choose a strength between 0 and 100%.");
    EXPECT_EQ(message({"Teal", teal}, false, NAN), "Choose a strength between 0 and 100%.");
    // A look without a file is accepted only under a name the studio knows: "Mono" passes below
    // and "Winter" doesn't.
    EXPECT_EQ(message({"Winter", std::nullopt}, false, 1), "This look is unavailable.");
    EXPECT_EQ(message({"Nothing", std::nullopt}, true, 1), "Choose a camera input LUT.");
    EXPECT_EQ(f.studio->gradeApplyingLUT({"Mono", std::nullopt}, false, 0.5, *snapshot).look, "Mono");

    snapshot->frame.grade.camera = "Teal";
    EXPECT_EQ(message({"Teal", teal}, false, 0.5), "Already applied as the camera input.");
    snapshot->frame.grade.camera.reset();
    snapshot->frame.grade.look = "Teal";
    snapshot->frame.grade.mix = 0.4;
    // Teal moves from look to camera input. The look falls back to "Clean", so the same table
    // isn't applied twice, and the mix stays at 0.4 although the call passes strength 1.
    Grade asCamera = f.studio->gradeApplyingLUT({"Teal", teal}, true, 1, *snapshot);
    EXPECT_EQ(asCamera.camera, "Teal");
    EXPECT_EQ(asCamera.look, "Clean");
    EXPECT_EQ(asCamera.mix, 0.4);
}

// Removing the camera input means different things by kind of shot: a clip records that it is
// bypassed, a still doesn't.
TEST(StudioEdits, CameraInputOfClipsAndStills) {
    Editing clips({"c.mov", "s.jpg"});
    clips.studio->setCameraInput(std::nullopt, "Panasonic V-Log → SDR");
    EXPECT_EQ(clips.shot().grade.camera, "Panasonic V-Log → SDR");
    clips.studio->setCameraInput(std::nullopt, std::nullopt);
    EXPECT_EQ(clips.shot().grade.cameraBypassed, true);

    Editing stills({"s.jpg"});
    stills.studio->setCameraInput(std::nullopt, "Panasonic V-Log → SDR");
    stills.studio->setCameraInput(std::nullopt, std::nullopt);
    EXPECT_FALSE(stills.shot().grade.cameraBypassed);

    // Only a recorded profile: the document changes, no undo step.
    auto steps = stills.studio->undoStack().size();
    // The profile belongs to the frame and not to its grade, so recording it adds nothing to undo.
    stills.studio->setCameraInput(CameraProfile::vLog, std::nullopt);
    EXPECT_EQ(stills.shot().detectedCamera, CameraProfile::vLog);
    EXPECT_EQ(stills.studio->undoStack().size(), steps);
}

// The adjustment sets fixed results instead of adding to what is there, so running it twice gives
// the same grade.
TEST(StudioEdits, AutoAdjustIsAbsoluteAndKeepsTheRest) {
    Editing f;
    Grade g = f.shot().grade;
    g.warmth = 20;
    g.exposure = 3;
    g.look = "Mono";
    f.studio->applyGrade(g);
    f.studio->autoAdjust();
    const Grade& first = f.shot().grade;
    // Computed from the source's grey of 0.18: log2(0.18) is about -2.474, so the exposure becomes
    // about -0.056. The 3 set before plays no part.
    EXPECT_NEAR(first.exposure, -2.53 - std::log2(0.18), 1e-3);
    EXPECT_EQ(first.shadows, 10);
    EXPECT_EQ(first.highlights, -32);
    EXPECT_EQ(first.color, -5);
    EXPECT_EQ(first.look, "Mono");
    // Copied because `first` refers into the document, which the second adjustment acts on.
    Grade once = first;
    f.studio->autoAdjust();
    EXPECT_EQ(f.shot().grade, once);
}

// True selects version B and false version A. The first switch to B copies A and says so; later
// switches only swap, so B keeps its exposure of 1 while A stays at 0.
TEST(StudioEdits, VersionsCopyOnceAndSwitchBack) {
    Editing f;
    f.studio->selectVersion(true);
    EXPECT_EQ(f.studio->message(), "Copied A to B · Edits now stay separate");
    Grade b = f.shot().grade;
    b.exposure = 1;
    f.studio->applyGrade(b);
    // Clearing the message here lets the check after the second switch show that nothing was
    // posted.
    f.studio->showMessage(std::nullopt);
    f.studio->selectVersion(false);
    EXPECT_EQ(f.shot().grade.exposure, 0);
    f.studio->selectVersion(true);
    EXPECT_FALSE(f.studio->message());
    EXPECT_EQ(f.shot().grade.exposure, 1);
    EXPECT_TRUE(Studio::hasVersionB(f.shot()));
}

// The undo hint appears only if the pick really changed the grade. A pick that matches the present
// balance, or one refused while the studio is busy, gets the plain sentence and adds no step.
TEST(StudioEdits, WhiteBalancePickOnANeutralSpotChangesNothingAndSaysSoWithoutTheHint) {
    Editing f;
    auto steps = f.studio->undoStack().size();
    f.studio->sampleWhiteBalance(0.5, 0.5);
    EXPECT_EQ(f.studio->message(), "White balance sampled");
    EXPECT_EQ(f.studio->undoStack().size(), steps);
    Grade warm = f.shot().grade;
    warm.warmth = 30;
    f.studio->applyGrade(warm);
    f.studio->sampleWhiteBalance(0.5, 0.5);
    EXPECT_EQ(f.studio->message(), "White balance sampled · Ctrl+Z to undo");
    // The spot is neutral in the source, so the pick replaces the warmth of 30 with 0.
    EXPECT_EQ(f.shot().grade.warmth, 0);
    f.studio->applyGrade(warm);
    f.studio->setBusy("Matching…");  // a long task refuses the edit: nothing to undo
    steps = f.studio->undoStack().size();
    f.studio->sampleWhiteBalance(0.5, 0.5);
    EXPECT_EQ(f.studio->message(), "White balance sampled");
    EXPECT_EQ(f.studio->undoStack().size(), steps);
    EXPECT_EQ(f.shot().grade.warmth, 30);
    f.studio->setBusy(std::nullopt);
    // Positions are fractions of the picture, so 5 lies far outside it.
    f.studio->sampleWhiteBalance(5, 5);
    EXPECT_EQ(f.studio->message(), "Choose a spot inside the photo");
}

TEST(SpotWhiteBalance, MeasuresWarmthAndTintAndRefusesBadSpots) {
    auto flat = [](double r, double g, double b) {
        // Cropping gives the constant colour an extent of 40 by 30, so that fractions such as 0.5
        // have a picture to refer to.
        return pixel::Image::constant({r, g, b, 1}).cropped({0, 0, 40, 30});
    };
    Grade neutral = spotWhiteBalance(flat(0.3, 0.3, 0.3), Grade{}, {}, 0.5, 0.5);
    EXPECT_NEAR(neutral.warmth, 0, 1e-4);
    EXPECT_NEAR(neutral.tint, 0, 1e-4);
    // Blue at twice red and green is still accepted and yields a positive warmth to counter it. At
    // four times, as in the 0.1, 0.1, 0.4 case below, the spot counts as too colorful.
    Grade blue = spotWhiteBalance(flat(0.2, 0.2, 0.4), Grade{}, {}, 0.5, 0.5);
    EXPECT_NEAR(blue.warmth, 53.76, 0.01);
    EXPECT_NEAR(blue.tint, -64.22, 0.01);
    auto refused = [&](const pixel::Image& image, double x, double y) {
        try {
            spotWhiteBalance(image, Grade{}, {}, x, y);
        } catch (const Problem& p) {
            return std::string(p.what());
        }
        return std::string();
    };
    // A single channel is enough to refuse a spot: here red is nearly black, and in the next case
    // it is nearly full, while the other two are mid-range.
    EXPECT_EQ(refused(flat(0.0005, 0.3, 0.3), 0.5, 0.5), "Choose a lighter gray or an unclipped white");
    EXPECT_EQ(refused(flat(0.99, 0.5, 0.5), 0.5, 0.5), "Choose a lighter gray or an unclipped white");
    EXPECT_EQ(refused(flat(0.1, 0.1, 0.4), 0.5, 0.5), "That spot is too colorful. Try a neutral gray.");
    EXPECT_EQ(refused(flat(0.3, 0.3, 0.3), 3, 3), "Choose a spot inside the photo");
    EXPECT_NO_THROW(spotWhiteBalance(flat(0.3, 0.3, 0.3), Grade{}, {}, 1.0, 1.0));  // edge: part of the area
}

TEST(StudioEdits, TrimsNeedAFrameAndTheWholeClipMeansNoTrim) {
    Editing f({"c.mov"});
    auto snapshot = *f.studio->currentGradeSnapshot();
    auto refusal = [&](std::optional<ClipRange> r) {
        try {
            // Takes a fresh snapshot on each call, so a refusal here comes from the range and not
            // from a stale snapshot. It dereferences the optional, so the shot must be ready.
            f.studio->saveTrim(r, *f.studio->currentGradeSnapshot());
        } catch (const Problem& p) {
            return std::string(p.what());
        }
        return std::string();
    };
    // A range of 0.02 s is too short to hold a frame of this clip, while the 0.04 s tried below is
    // accepted. A reversed range gets the same sentence.
    EXPECT_EQ(refusal(ClipRange{1.0, 1.02}), "Keep at least one frame from this clip.");
    EXPECT_EQ(refusal(ClipRange{2, 1}), "Keep at least one frame from this clip.");
    f.studio->saveTrim(ClipRange{0, 10}, snapshot);  // the whole clip on an untrimmed clip
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_EQ(refusal(ClipRange{1.0, 1.04}), "");
    EXPECT_EQ(f.shot().trim, (ClipRange{1.0, 1.04}));
    EXPECT_EQ(f.studio->message(), "Trim saved · Ctrl+Z to undo");
    // The cursor moves to the start of the trim, as a fraction of the whole clip: 1.0 s of 10 s is
    // 0.1.
    EXPECT_NEAR(f.studio->view().cursor(), 0.1, 1e-9);
    // The snapshot taken before is stale now.
    EXPECT_THROW(f.studio->saveTrim(std::nullopt, snapshot), Problem);
    // Waits until the source is back after the trim, because refusal() needs a current snapshot to
    // dereference.
    f.main.runUntil([&] { return f.studio->source().has_value() && !f.studio->loading(); });
    // The full range is stored as no trim at all, which is why the message speaks of the full
    // clip.
    EXPECT_EQ(refusal(ClipRange{0, 10}), "");
    EXPECT_FALSE(f.shot().trim);
    EXPECT_EQ(f.studio->message(), "Restored full clip");
}

}  // namespace
}  // namespace kelmo
