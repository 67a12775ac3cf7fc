/*
 * Checks the playback bar through its widgets, with a studio and a fake player that the bar
 * shares. A position is a fraction of the whole clip: the player reports it during playback, the
 * studio's view holds it as the cursor when stopped, and the album keeps the committed one. The
 * slider counts the same fraction in steps, while the time labels count seconds from the start of
 * the trim. Most cases use a ten-second clip, so 0.4 reads as four seconds.
 */
#include "viewer/views/Transport.h"

#include "ui/TestApplication.h"
#include "engine/develop/FramingGeometry.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/InstantSource.h"
#include "support/ShowingPlayer.h"
#include "ui/Appearance.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>
#include <QToolButton>

namespace kelmo {
namespace {

using test::ShowingPlayer;

// The members are in dependency order. The bar is built on the studio and the player, so it comes
// after them and is destroyed before them.
struct Bar {
    ManualMainExecutor main;
    std::shared_ptr<ShowingPlayer> player = std::make_shared<ShowingPlayer>();
    std::unique_ptr<Studio> studio;
    std::unique_ptr<Transport> bar;
    int trims = 0;

    explicit Bar(std::optional<ClipRange> trim = std::nullopt, double duration = 10,
                 std::optional<Framing> crop = std::nullopt) {
        test::application();
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = test::instantSource(3840, 2160, 160, 90);
        // The studio gets the same player as the bar, so playback started on either side is seen
        // by both.
        environment.player = player;
        studio = std::make_unique<Studio>(environment);
        Frame clip{Url::fromFilePath("/clips/A001.mov")};
        clip.trim = trim;
        clip.grade.crop = crop;
        Session session;
        session.items.push_back(clip);
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // The bar is built only once the source is loaded, because its size label is read without
        // any further waiting.
        EXPECT_TRUE(main.runUntil([&] { return studio->source() && !studio->loading(); }, seconds(20)));
        bar = std::make_unique<Transport>(*studio, *player, duration, [this] { ++trims; });
    }
    QString elapsed() const { return bar->elapsedLabel()->text(); }
    QString total() const { return bar->totalLabel()->text(); }
    // Gives -1 when nothing is stored, a value that no real fraction can equal.
    double storedPosition() const { return studio->album().items[0].position.value_or(-1); }
    static double fraction(int step) { return double(step) / Transport::kSteps; }
    // Rounds to the nearest step, so converting back with fraction() can differ by up to half a
    // step.
    static int step(double fraction) { return int(std::lround(fraction * Transport::kSteps)); }
};

TEST(Transport, TimecodesCutToTenths) {
    // 75.37 s is one minute and 15.37 s; rounding would give 15.4, cutting gives 15.3. Minutes do
    // not roll over into hours: 3725 s is 62 × 60 + 5.
    EXPECT_EQ(Transport::timecode(75.37), "01:15.3");
    EXPECT_EQ(Transport::timecode(0.04), "00:00.0");
    EXPECT_EQ(Transport::timecode(3725), "62:05.0");
}

TEST(Transport, ATrimBoundsThePlayheadAndTheTimesAndColoursTheScissors) {
    Bar trimmed(ClipRange{2.0, 5.5});
    QSlider* slider = trimmed.bar->playhead();
    // The limits are the trim over the duration: 2.0 / 10 and 5.5 / 10. The total is the trimmed
    // length, 5.5 - 2.0 = 3.5 s.
    EXPECT_DOUBLE_EQ(Bar::fraction(slider->minimum()), 0.2);
    EXPECT_DOUBLE_EQ(Bar::fraction(slider->maximum()), 0.55);
    EXPECT_EQ(trimmed.total(), "00:03.5");
    EXPECT_EQ(trimmed.bar->totalLabel()->palette().color(QPalette::WindowText), lensCyan());
    // 0.3 of the clip is 3.0 s, and the trim starts at 2.0, so 1.0 s has elapsed.
    trimmed.studio->view().setCursor(0.3);
    EXPECT_EQ(trimmed.elapsed(), "00:01.0");
    EXPECT_EQ(slider->value(), Bar::step(0.3));
    // 0.1 is 1.0 s, which would come out as -1.0 against the trim's start.
    trimmed.studio->view().setCursor(0.1);  // before the trim: never a negative time
    EXPECT_EQ(trimmed.elapsed(), "00:00.0");

    Bar whole(ClipRange{2.0, 10.01});  // ends past the clip: not a trim
    EXPECT_EQ(whole.bar->playhead()->minimum(), 0);
    EXPECT_EQ(whole.bar->playhead()->maximum(), Transport::kSteps);
    EXPECT_EQ(whole.total(), "00:10.0");
    EXPECT_NE(whole.bar->totalLabel()->palette().color(QPalette::WindowText), lensCyan());
    EXPECT_EQ(whole.bar->sizeLabel()->text(), "3840 × 2160");
}

TEST(Transport, APressWhilePlayingStopsAtOnceAndCommitsOnReleaseOnly) {
    Bar b;
    b.studio->view().setCursor(0.1);
    b.studio->togglePlayback();
    ASSERT_TRUE(b.studio->view().playing());
    b.player->show(0.4);
    EXPECT_EQ(b.elapsed(), "00:04.0");  // while playing the bar follows the player
    // Whatever is stored now, even nothing, must stay the same until the release.
    const double before = b.storedPosition();

    QSlider* slider = b.bar->playhead();
    // QSlider emits sliderPressed and sliderReleased from setSliderDown, so no mouse events are
    // needed.
    slider->setSliderDown(true);  // pressed
    EXPECT_FALSE(b.studio->view().playing());
    EXPECT_FALSE(b.player->running);
    // The cursor was 0.1 before playback; stopping moves it to the position the player last
    // showed.
    EXPECT_DOUBLE_EQ(b.studio->view().cursor(), 0.4);
    EXPECT_EQ(b.storedPosition(), before);

    slider->setSliderPosition(Bar::step(0.65));  // dragged: only the cursor moves
    EXPECT_DOUBLE_EQ(b.studio->view().cursor(), 0.65);
    EXPECT_EQ(b.elapsed(), "00:06.5");
    EXPECT_EQ(b.storedPosition(), before);

    slider->setSliderDown(false);  // released: committed once
    EXPECT_DOUBLE_EQ(b.storedPosition(), 0.65);
    // Releasing the slider does not resume playback: the single start is the one from
    // togglePlayback.
    EXPECT_EQ(b.player->starts, 1);
}

TEST(Transport, PlayPausesAndCommitsTheShownPositionTrimWaitsAndSoundFollowsMuted) {
    Bar b;
    QToolButton* play = b.bar->playButton();
    EXPECT_EQ(play->toolTip(), "Play  Space");
    EXPECT_TRUE(b.bar->trimButton()->isEnabled());
    b.bar->trimButton()->click();
    EXPECT_EQ(b.trims, 1);
    EXPECT_EQ(b.bar->trimButton()->toolTip(), "Trim clip  T");
    EXPECT_EQ(b.bar->trimButton()->accessibleName(), "Trim clip");
    EXPECT_EQ(b.bar->playhead()->accessibleName(), "Playhead");

    play->click();
    EXPECT_TRUE(b.studio->view().playing());
    EXPECT_EQ(play->toolTip(), "Pause  Space");
    // Trimming is blocked during playback and was available before it.
    EXPECT_FALSE(b.bar->trimButton()->isEnabled());
    b.player->show(0.25);
    play->click();
    EXPECT_FALSE(b.studio->view().playing());
    // Pausing with the button commits at once, unlike a press on the slider, which waits for the
    // release.
    EXPECT_DOUBLE_EQ(b.storedPosition(), 0.25);
    EXPECT_EQ(play->toolTip(), "Play  Space");

    // The sound button, stopped and playing; the player starts muted.
    QToolButton* sound = b.bar->soundButton();
    EXPECT_EQ(sound->toolTip(), "Enable preview sound");
    sound->click();
    EXPECT_FALSE(b.player->muted());
    EXPECT_EQ(sound->toolTip(), "Mute preview sound");
    // Playback starts again here so that the second click on the sound button happens while the
    // clip plays.
    play->click();
    sound->click();
    EXPECT_TRUE(b.player->muted());
    EXPECT_EQ(sound->toolTip(), "Enable preview sound");
    EXPECT_TRUE(sound->isEnabled());
}

TEST(Transport, AClipWithoutAUsableDurationShowsNoPlayheadAndCannotPlay) {
    // NaN is tried as well as zero because every ordered comparison with it is false, so a plain
    // check for zero or less would let it through.
    for (const double duration : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        Bar b(std::nullopt, duration);
        // The bar is never shown, so isVisible() would be false for any child; isHidden() tells
        // whether the slider itself was hidden.
        EXPECT_TRUE(b.bar->playhead()->isHidden());
        EXPECT_EQ(b.elapsed(), "00:00.0");
        EXPECT_EQ(b.total(), "00:00.0");
        EXPECT_FALSE(b.bar->playButton()->isEnabled());
    }
}

TEST(Transport, TheSizeIsTheCropsWhenTheGradeCrops) {
    Bar b(std::nullopt, 10, Framing{1.0, 1.0, 0, 0.5, 0.5});  // square
    // The expected size comes from the same geometry function, so the test does not repeat its
    // rounding.
    const Engine::PixelSize crop = cropSize(Framing{1.0, 1.0, 0, 0.5, 0.5}, 3840, 2160);
    EXPECT_EQ(b.bar->sizeLabel()->text(),
              QString::number(int(crop.width)) + " × " + QString::number(int(crop.height)));
    // The crop is square in pixels even though the source is 16:9.
    EXPECT_EQ(crop.width, crop.height);
}

}  // namespace
}  // namespace kelmo
