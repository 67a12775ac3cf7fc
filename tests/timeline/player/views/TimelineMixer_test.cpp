/*
 * Drives the mixer panel with synthetic mouse, keyboard and button input and checks both its
 * widgets and the draft behind it. An edit leaves the panel through the host interface, changes
 * the editor's draft and comes back as a fresh snapshot, so the panel is rebuilt while its own
 * input handler may still be running. The peak button is tested inside the panel and alone. Its
 * check delivers its result through a manually pumped main executor, so the tests must keep
 * running pending work until the check ends.
 */
#include "timeline/player/views/TimelineMixer.h"

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "inspector/views/PanelButton.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/player/MixPeak.h"
#include "timeline/player/MixerFixtures.h"
#include "timeline/player/views/MixPeakDetails.h"
#include "timeline/player/views/SamplePeakButton.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

#include <filesystem>

namespace kelmo {
namespace {

// The editor's side of the panel, as far as these tests need it: edits go to the
// draft with their undo flag, and the panel is rebuilt after each.
struct Editor : TimelineMixerHost {
    TimelineDraft draft;
    double playhead = 0;
    // Empty means that no sound is selected and the panel edits the camera cut under the playhead.
    std::optional<Uuid> selected;
    std::optional<Uuid> solo;
    TimelineMixer* mixer = nullptr;
    // Counts the edits that asked for an undo step, whether or not the draft then changed.
    int pushes = 0;
    std::vector<TimelineMix> previews;

    // Builds the panel's whole input afresh from the editor's state. A selected id that matches no
    // sound in the draft leaves selectedSound empty, as if nothing were selected.
    TimelineMixerSnapshot snapshot() const {
        TimelineMixerSnapshot s;
        s.draft = draft;
        s.cutIndex = draft.cutIndex(playhead);
        s.playhead = playhead;
        for (const TimelineSound& sound : draft.sounds)
            if (selected && sound.id == *selected) s.selectedSound = sound;
        s.soloActive = solo.has_value();
        return s;
    }
    void rebuild() { mixer->rebuild(snapshot()); }

    void applyMix(const TimelineMix& mix, bool pushUndo) override {
        if (pushUndo) ++pushes;
        // A preview is recorded only when the draft reports a change. It is made from the draft's
        // full mix with solo applied on top, so the silencing stays in the preview and never
        // reaches the draft. The rebuild below runs in either case.
        if (draft.applyMix(mix.levels, mix.sounds, mix.master, pushUndo, playhead))
            previews.push_back(previewMix(draft.mix(), solo));
        rebuild();
    }
    void toggleSolo() override {
        // Switching on takes the current selection, so with nothing selected solo stays empty. No
        // preview is recorded here; the next applied mix is the first to show the effect.
        solo = solo ? std::nullopt : selected;
        rebuild();
    }
    void toggleMute() override {}
    void detachAudio() override {}
    void cutToBeat() override {}
    void soundAction(const TimelineDraft::SoundAction&) override {}
    void reconnect(const Url&) override {}
    void close() override {}
};

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        applyDarkAppearance(test::application());
        // Two cuts of 6 s each give a 12 s timeline: a playhead at 0 is in cut 0, and one at 7 or
        // 8 is in cut 1.
        editor.draft = test::draftOf({test::clipMedia("first.mov", 6, 25), test::clipMedia("second.mov", 6, 25)},
                                     {test::cutOf("first.mov", 0, 6), test::cutOf("second.mov", 0, 6)});
        mixer = std::make_unique<TimelineMixer>(main, editor);
        // Must come before the first rebuild, which goes through this pointer.
        editor.mixer = mixer.get();
        editor.rebuild();
        mixer->resize(TimelineMixer::kWidth, 620);
        mixer->show();
        QTest::qWait(20);
    }
    // `buttons` is the state after the event: the left button for a press or a move, none for a
    // release. sendEvent delivers at once, so the panel's handlers and any rebuild they cause have
    // finished when this returns.
    void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
    // Asks the style where it draws the handle, since that depends on the slider's range, value
    // and size. A drag has to begin on the handle; a press on the groove would not grab it.
    static QPoint handleCentre(QSlider* s) {
        QStyleOptionSlider option;
        option.initFrom(s);
        option.orientation = s->orientation();
        option.minimum = s->minimum();
        option.maximum = s->maximum();
        option.sliderPosition = s->sliderPosition();
        option.sliderValue = s->value();
        return s->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, s).center();
    }
    // Saves an image only when KELMO_SCREENSHOTS names a folder; otherwise it only waits.
    void screenshot(QWidget* w, const char* name) {
        QTest::qWait(30);  // the layouts settle first
        if (const char* folder = std::getenv("KELMO_SCREENSHOTS")) w->grab().save(QString(folder) + "/" + name);
    }

    ManualMainExecutor main;
    Editor editor;
    // Declared last so that it is destroyed before the executor and the editor it was built with.
    std::unique_ptr<TimelineMixer> mixer;
};

TEST_F(Mixer, IsOneColumnOfFixedWidth) {
    // Written as a number and not as kWidth, so a change to the constant shows up here.
    EXPECT_EQ(mixer->width(), 277);
    // With no sound selected the title is the file name of the cut at the playhead, without its
    // extension.
    EXPECT_EQ(mixer->title()->text(), "first");
    EXPECT_TRUE(mixer->detachButton()->isVisible());
    EXPECT_FALSE(mixer->soloButton()->isVisible());
    EXPECT_EQ(mixer->levelValue(MixerLevelField::volume)->text(), TimelineMixer::percentText(1));
    EXPECT_EQ(mixer->levelValue(MixerLevelField::fadeIn)->text(), "0.00 s");
    EXPECT_EQ(mixer->masterValue()->text(), TimelineMixer::percentText(1));
    screenshot(mixer.get(), "mixer-camera.png");
}

TEST_F(Mixer, PercentagesFollowTheUsersLocale) {
    // The default locale is shared by the whole process, so it is put back below. The checks in
    // between are EXPECTs, which don't leave the test early and skip that.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(TimelineMixer::percentText(0.5), QString("50") + QLocale().percent());
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Digits and percent sign both come from the locale, so the expected text is built from it
    // too.
    EXPECT_EQ(TimelineMixer::percentText(0.25), QLocale().toString(25) + QLocale().percent());
    QLocale::setDefault(saved);
    // 0.504 is 50.4 percent and shows as a whole 50. The literal text relies on the restored
    // default locale.
    EXPECT_EQ(TimelineMixer::percentText(0.504), "50%");
}

TEST_F(Mixer, AVolumeDragStaysOnItsCutWhilePlaybackMovesOnAndUndoesAsOneStep) {
    QSlider* volume = mixer->levelSlider(MixerLevelField::volume);
    // Taken once, before the press. The moves below are offsets from this point and not from each
    // other, so the drag ends 70 pixels to the left, not 160.
    const QPoint start = handleCentre(volume);
    const std::vector<TimelineCut> before(editor.draft.cuts.begin(), editor.draft.cuts.end());

    mouse(volume, QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_TRUE(volume->isSliderDown());
    mouse(volume, QEvent::MouseMove, start - QPoint(30, 0), Qt::LeftButton);
    // Playback crosses into the second cut; the editor rebuilds the panel.
    editor.playhead = 7;
    // This rebuild comes in the middle of the drag with cut 1 under the playhead. The pinned cut
    // keeps the edits on cut 0; without it the remaining moves would change the second cut.
    editor.rebuild();
    EXPECT_EQ(mixer->model().editedCutIndex(), 0u);
    mouse(volume, QEvent::MouseMove, start - QPoint(60, 0), Qt::LeftButton);
    editor.playhead = 8;
    editor.rebuild();
    mouse(volume, QEvent::MouseMove, start - QPoint(70, 0), Qt::LeftButton);
    mouse(volume, QEvent::MouseButtonRelease, start - QPoint(70, 0), Qt::NoButton);
    // The release must clear the pin as well, or the panel would stay on cut 0.
    EXPECT_FALSE(mixer->drag().dragging);
    EXPECT_FALSE(mixer->drag().pinnedCut);

    ASSERT_TRUE(editor.draft.cuts[0].sound);
    // Cut 0 now has sound settings of its own, while cut 1 still has none, so no move leaked into
    // it.
    EXPECT_LT(editor.draft.cuts[0].sound->volume, 0.9);
    EXPECT_FALSE(editor.draft.cuts[1].sound);
    // Three moves, one undo step: only the first change of the drag asks for one. Each move still
    // yields its own preview.
    EXPECT_EQ(editor.pushes, 1);
    EXPECT_GE(editor.previews.size(), 3u);
    // After the drag the panel shows the cut under the playhead again.
    EXPECT_EQ(mixer->model().editedCutIndex(), 1u);

    // One Ctrl+Z takes the whole drag back.
    editor.draft.undoRedo(true, editor.playhead);
    EXPECT_EQ(std::vector<TimelineCut>(editor.draft.cuts.begin(), editor.draft.cuts.end()), before);
}

TEST_F(Mixer, KeyboardStepsAlwaysStartAnUndoStep) {
    QSlider* master = mixer->masterSlider();
    master->setFocus();
    // Each key press moves the master by 0.01, from 1 to 0.99 to 0.98. No drag surrounds them, so
    // each gets its own undo entry.
    QTest::keyClick(master, Qt::Key_Left);
    QTest::keyClick(master, Qt::Key_Left);
    EXPECT_EQ(editor.pushes, 2);
    EXPECT_NEAR(editor.draft.master, 0.98, 1e-9);
    EXPECT_EQ(editor.draft.undo.size(), 2u);
}

TEST_F(Mixer, ASelectedSoundShowsItsOptionsAndSoloSilencesTheRestOfThePreview) {
    TimelineSound music = test::soundOf("song.m4a", 1, 0, 30);
    TimelineSound voice = test::soundOf("talk.wav", 2, 0, 3);
    voice.role = TimelineRole::voice;
    editor.draft.sounds = {music, voice};
    editor.selected = music.id;
    editor.rebuild();
    EXPECT_EQ(mixer->title()->text(), "song");
    EXPECT_TRUE(mixer->soloButton()->isVisible());
    EXPECT_TRUE(mixer->duckingSwitch()->isVisible());
    EXPECT_FALSE(mixer->detachButton()->isVisible());
    EXPECT_EQ(mixer->beatText()->text(), "No markers");
    // The song starts at 1 s and has 30 s of sound, but the text ends at 12 s, where the two cuts
    // end.
    EXPECT_EQ(mixer->timingText()->text(), QString::fromUtf8("00:01.00 \u2013 00:12.00"));
    EXPECT_EQ(mixer->roleGroup()->checkedId(), 0);
    screenshot(mixer.get(), "mixer-music.png");

    mixer->duckingSwitch()->click();
    EXPECT_TRUE(editor.draft.sounds[0].ducking);
    // The group's button ids stand for roles: 0 is the one the song starts with, 2 is the effect
    // role.
    mixer->roleGroup()->button(2)->click();
    EXPECT_EQ(editor.draft.sounds[0].role, TimelineRole::effect);

    mixer->soloButton()->click();
    ASSERT_TRUE(editor.solo);
    // Toggling solo only rebuilds the panel. Moving the master changes the mix, and that produces
    // the preview examined below.
    mixer->masterSlider()->setValue(TimelineMixer::kSliderSteps / 2);
    ASSERT_FALSE(editor.previews.empty());
    const TimelineMix& preview = editor.previews.back();
    // Solo silences the camera cuts as well as the other sounds; only the selected song keeps its
    // level.
    EXPECT_EQ(preview.levels[0].volume, 0);
    EXPECT_EQ(preview.sounds[1].level.volume, 0);
    EXPECT_EQ(preview.sounds[0].level.volume, 1);
    // The draft keeps the full mix.
    EXPECT_EQ(editor.draft.sounds[1].level.volume, 1);
}

TEST_F(Mixer, AnEmptyTimelineOffersOnlyTheMaster) {
    editor.draft = TimelineDraft{};
    editor.rebuild();
    // There is no cut to name, so the title falls back to a fixed word.
    EXPECT_EQ(mixer->title()->text(), "Camera");
    EXPECT_FALSE(mixer->muteButton()->isEnabled());
    EXPECT_TRUE(mixer->noSoundText()->isVisible());
    EXPECT_FALSE(mixer->levelSlider(MixerLevelField::volume)->isVisible());
    EXPECT_FALSE(mixer->peakButton()->isEnabled());
    EXPECT_TRUE(mixer->masterSlider()->isEnabled());
    screenshot(mixer.get(), "mixer-empty.png");
}

TEST_F(Mixer, ThePeakDetailsOpenUnderTheHeadersButtonInsideTheScreen) {
    test::ScratchFolder folder;
    TimelineDraft draft = test::draftOver({test::writeClip(folder, "silent.mov", 2)});
    draft.sounds = {test::soundAt(test::writeFloatSound(folder, "song.wav", test::samplesOf(1, test::sine(0.5))), 0, 0, 1)};
    editor.draft = draft;
    editor.selected = draft.sounds[0].id;
    editor.rebuild();
    mixer->move(40, 40);
    SamplePeakButton* button = mixer->peakButton();
    button->click();
    // The first click starts the check. Its result arrives only when pending main work is run, so
    // the loop pumps it, giving up after about 10 s.
    for (int i = 0; i < 2000 && button->check().checking(); ++i) {
        main.runPending();
        QTest::qWait(5);
    }
    ASSERT_TRUE(button->check().peak());
    // With a result present, the same button opens the details instead of starting another check.
    button->click();
    ASSERT_TRUE(button->details() && button->details()->isVisible());
    QTest::qWait(50);
    const QRect popup = button->details()->frameGeometry();
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // QRect::bottom() is top + height - 1, so a popup touching the button has its top at bottom()
    // + 1. A gap of up to 7 pixels passes.
    EXPECT_GE(popup.top(), anchor.bottom());
    EXPECT_LE(popup.top(), anchor.bottom() + 8);
    EXPECT_TRUE(button->screen()->availableGeometry().contains(popup)) << popup.x() << "," << popup.y();
    // Grabs the whole screen, because the popup is a window of its own and a grab of the panel
    // would leave it out.
    if (const char* shots = std::getenv("KELMO_SCREENSHOTS"))
        button->screen()->grabWindow(0).save(QString(shots) + "/mixer-with-details.png");
}

class PeakButton : public ::testing::Test {
protected:
    void SetUp() override { applyDarkAppearance(test::application()); }
    // Runs pending main work until the check has ended, whether with a peak or a message. Returns
    // false after about 10 s, so a stuck check fails the test instead of hanging it.
    bool settle(SamplePeakButton& button) {
        for (int i = 0; i < 2000; ++i) {
            main.runPending();
            if (!button.check().checking()) return true;
            QTest::qWait(5);
        }
        return false;
    }
    ManualMainExecutor main;
    test::ScratchFolder folder;
};

TEST_F(PeakButton, AResultShowsInLightBlueAndItsDetailsOpenUnderTheButton) {
    // The clip is silent, so the measured peak comes from the added sound alone.
    TimelineDraft draft = test::draftOver({test::writeClip(folder, "silent.mov", 2)});
    draft.sounds = {test::soundAt(test::writeFloatSound(folder, "half.wav", test::samplesOf(1, test::sine(0.5))), 0, 0, 1)};
    std::optional<TimelineMix> applied;
    SamplePeakButton button(main, [&](const TimelineMix& mix) { applied = mix; });
    button.setDraft(draft);
    button.show();
    EXPECT_EQ(button.text(), "Check peaks");
    EXPECT_TRUE(button.isEnabled());
    button.click();
    EXPECT_EQ(button.text(), "Cancel check");
    ASSERT_TRUE(settle(button));
    // A sine of amplitude 0.5 peaks at 20 * log10(0.5) = -6.02 dB.
    EXPECT_EQ(button.text(), "-6.0 dBFS");
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(42, 191, 255));
    button.click();
    ASSERT_TRUE(button.details());
    EXPECT_TRUE(button.details()->isVisible());
    EXPECT_EQ(button.details()->width(), 274);
    EXPECT_EQ(button.details()->headline()->text(), QString::fromUtf8("Mix peak  \u00b7  -6.0 dBFS"));
    EXPECT_EQ(button.details()->verdict()->text(), "No samples reached full scale.");
    EXPECT_FALSE(button.details()->lowerButton()->isVisible());
    EXPECT_TRUE(button.details()->caption()->isVisible());
    if (const char* shots = std::getenv("KELMO_SCREENSHOTS")) button.details()->grab().save(QString(shots) + "/peak-details.png");
    button.details()->hide();
    // Hiding the popup directly must also reset the check's own flag, or the two would disagree
    // about whether the details are open.
    EXPECT_FALSE(button.check().showDetails());
    EXPECT_FALSE(applied);
}

TEST_F(PeakButton, ALoudMixWarnsInOrangeAndLowersTheMaster) {
    TimelineDraft draft = test::draftOver({test::writeClip(folder, "silent.mov", 2)});
    draft.sounds = {test::soundAt(test::writeFloatSound(folder, "loud.wav", test::samplesOf(1, test::sine(1.2))), 0, 0, 1)};
    std::optional<TimelineMix> applied;
    SamplePeakButton button(main, [&](const TimelineMix& mix) { applied = mix; });
    button.setDraft(draft);
    button.show();
    button.click();
    ASSERT_TRUE(settle(button));
    // 20 * log10(1.2) = 1.58, rounded to one decimal. Float samples can exceed 1, so the peak is
    // reported above full scale, not clipped to 0.
    EXPECT_EQ(button.text(), "+1.6 dBFS");
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), warningOrange());
    button.click();
    ASSERT_TRUE(button.details());
    EXPECT_TRUE(button.details()->lowerButton()->isVisible());
    if (const char* shots = std::getenv("KELMO_SCREENSHOTS")) button.details()->grab().save(QString(shots) + "/peak-loud.png");
    button.details()->lowerButton()->click();
    ASSERT_TRUE(applied);
    // The master starts at 1, so dividing the target by the measured peak of 1.2 brings the mix's
    // peak to the target.
    EXPECT_NEAR(applied->master, MixPeak::kTarget / 1.2, 1e-6);
    // The callback only stores the mix and never calls setDraft, so the button itself closes the
    // details and drops the outdated result.
    EXPECT_FALSE(button.details()->isVisible());
    EXPECT_EQ(button.text(), "Check peaks");
}

TEST_F(PeakButton, ADeletedSoundOpensTheDetailsByThemselvesWithItsName) {
    TimelineDraft draft = test::draftOver({test::writeClip(folder, "silent.mov", 2)});
    draft.sounds = {test::soundAt(test::writeFloatSound(folder, "gone.wav", test::samplesOf(1, test::sine(0.5))), 0, 0, 1)};
    // Removed after the sound was built but before the check, so the failure appears only when the
    // check needs the file.
    std::filesystem::remove(folder.pathOf("gone.wav"));
    SamplePeakButton button(main, [](const TimelineMix&) {});
    button.setDraft(draft);
    button.show();
    button.click();
    ASSERT_TRUE(settle(button));
    // One click was enough here: a failure opens the details without a second one. There is no
    // peak to show, so the headline stays hidden and the button offers a new check.
    ASSERT_TRUE(button.details());
    EXPECT_TRUE(button.details()->isVisible());
    EXPECT_TRUE(button.details()->verdict()->text().contains("gone.wav")) << button.details()->verdict()->text().toStdString();
    EXPECT_FALSE(button.details()->headline()->isVisible());
    EXPECT_EQ(button.text(), "Check peaks");
    // Hiding the button clears it all.
    button.hide();
    EXPECT_FALSE(button.details()->isVisible());
    EXPECT_FALSE(button.check().message());
}

}  // namespace
}  // namespace kelmo
