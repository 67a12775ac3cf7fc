// What assistive technology finds in the strip and what its actions do: the ruler,
// the cells, the current cut's trim handles and the sound lanes.
#include <gtest/gtest.h>

#include <QAccessible>

#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/views/TimelineRowArea.h"
#include "timeline/strip/views/TimelineSoundRow.h"
#include "timeline/strip/views/TimelineStrip.h"
#include "timeline/strip/views/TimelineStripContent.h"

namespace kelmo {
namespace {

// Shows a strip of three 4 s cuts with two sounds and a fake player, then reaches it the way
// assistive technology does, through QAccessible interfaces. Effects come back by two paths: seeks
// are written down by the player, edits and selections by the callbacks into the vectors here. The
// callbacks change no draft, so each action starts from the same cuts and sounds. The player and
// executor are declared before the strip, so the strip is destroyed first.
struct StripAccessibilityTest : ::testing::Test {
    QApplication& app = test::application();
    ManualMainExecutor main;
    std::shared_ptr<TimelineDraft> draft = test::stripDraft({4, 4, 4});
    test::FakePlayer player;
    std::unique_ptr<TimelineStrip> strip;
    std::vector<std::pair<TimelineDraft::Action, std::size_t>> actions;
    std::vector<TimelineSound> soundEdits;
    std::vector<Uuid> soundSelections;

    StripAccessibilityTest() {
        TimelineSound sound;
        sound.source = Url::fromFilePath("/sounds/Song.wav");
        sound.role = TimelineRole::voice;
        sound.offset = 2;
        sound.end = 3;
        draft->sounds.push_back(sound);
        TimelineSound late = sound;
        // The copy carries the first sound's id, and rows are told apart by id, so it needs its
        // own.
        late.id = Uuid::random();
        late.offset = 20;  // past the 12 s timeline
        late.muted = true;
        draft->sounds.push_back(late);
        strip = std::make_unique<TimelineStrip>(main);
        // Cut 1 covers 4 to 8 s, so it is the current one from the start.
        player.now = 5;  // in cut 1
        strip->setPlayer(&player);
        strip->setCallbacks({
            .selectSound = [this](const Uuid& id) { soundSelections.push_back(id); },
            .soundChange = [this](const TimelineSound& s) { soundEdits.push_back(s); },
            .cutAction = [this](const TimelineDraft::Action& a, std::size_t i) { actions.emplace_back(a, i); },
        });
        strip->setDraft(draft);
        strip->resize(1212, strip->height());
        strip->show();
        QApplication::processEvents();
    }

    QAccessibleInterface* content() { return QAccessible::queryAccessibleInterface(strip->content()); }
    // Finds a direct child of the content by its accessible name, or returns null if there is
    // none. It searches anew at each call because the children change: trim handles exist only for
    // the current cut.
    QAccessibleInterface* named(const QString& name) {
        QAccessibleInterface* root = content();
        for (int i = 0; i < root->childCount(); ++i) {
            if (root->child(i)->text(QAccessible::Name) == name) return root->child(i);
        }
        return nullptr;
    }
};

TEST_F(StripAccessibilityTest, TheRulerSeeksBySecondsWithinTheTimeline) {
    QAccessibleInterface* ruler = named("Scrub timeline");
    ASSERT_TRUE(ruler);
    EXPECT_EQ(ruler->text(QAccessible::Value), "00:05.00");
    ASSERT_TRUE(ruler->actionInterface());
    // One step is one second, counted from the player's time: 5 becomes 6. Below, 0.4 − 1 is held
    // at 0 and 11.5 + 1 at 12, the end of the timeline.
    ruler->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(player.calls.back(), "seek 6");
    player.now = 0.4;
    ruler->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(player.calls.back(), "seek 0");
    player.now = 11.5;
    ruler->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(player.calls.back(), "seek 12");
    ASSERT_TRUE(ruler->valueInterface());
    EXPECT_EQ(ruler->valueInterface()->maximumValue().toDouble(), 12);
}

TEST_F(StripAccessibilityTest, CellsAndTheCurrentCutsHandles) {
    // The spoken number counts from one while the fixture's file names count from zero, so this is
    // cut 2, which starts at 8 s.
    QAccessibleInterface* cell = named("Clip 3, clip2.mov");
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Value), "00:04.00");
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(player.calls.back(), "seek 8");
    // Only the current cut (cut 1 under the playhead at 5 s) has handles.
    player.now = 5;
    // The press above sent the player to cut 2. The playhead is put back into cut 1, and the strip
    // has to be told, since its handles follow the current cut.
    strip->playerTimeChanged(5);
    QAccessibleInterface* start = named("Change clip start");
    QAccessibleInterface* end = named("Change clip end");
    ASSERT_TRUE(start && end);
    // The value is a time in the source, not on the timeline: cut 1 uses its clip from 1 to 5 s.
    EXPECT_EQ(start->text(QAccessible::Value), "00:01.00");
    // Each step moves an edge by 0.04 s: the start goes from 1 to 1.04, the end from 5 to 4.96.
    // Both are reported as actions on cut 1, with `startEdge` telling them apart.
    start->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    end->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].second, 1u);
    EXPECT_TRUE(actions[0].first.startEdge);
    EXPECT_DOUBLE_EQ(actions[0].first.time, 1.04);
    EXPECT_FALSE(actions[1].first.startEdge);
    EXPECT_DOUBLE_EQ(actions[1].first.time, 4.96);
    // A selected sound takes the selection from the cut: no handles then.
    strip->setSelection(std::nullopt, draft->sounds[0].id);
    EXPECT_FALSE(named("Change clip start"));
}

TEST_F(StripAccessibilityTest, SoundLanesSayWhatTheyAreAndSelectSeekAndMove) {
    // The casts also prove that the rows are sound rows; the assertion stops the test before a
    // null is used.
    auto* row = dynamic_cast<TimelineSoundRow*>(strip->rowArea()->rows()[0]);
    auto* late = dynamic_cast<TimelineSoundRow*>(strip->rowArea()->rows()[1]);
    ASSERT_TRUE(row && late);
    QAccessibleInterface* lane = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(lane->text(QAccessible::Name), "Voice, Song.wav");
    // Offset, length and whether it is heard, in that order: the sound starts at 2 s and lasts 3
    // s.
    EXPECT_EQ(lane->text(QAccessible::Value), "00:02.00, 00:03.00 long, audible");
    EXPECT_EQ(lane->text(QAccessible::Help), TimelineSoundRow::kHelp);
    // Pressing a lane does two things: it selects the sound and seeks to where it begins.
    lane->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(soundSelections.back(), draft->sounds[0].id);
    EXPECT_EQ(player.calls.back(), "seek 2");
    // The action hands out a changed copy of the sound with offset 0; the draft itself still has
    // it at 2 s.
    lane->actionInterface()->doAction("Move to start");
    ASSERT_EQ(soundEdits.size(), 1u);
    EXPECT_EQ(soundEdits[0].offset, 0);
    EXPECT_EQ(player.calls.back(), "seek 0");

    EXPECT_FALSE(row->offTimeline());
    // This sound starts at 20 s, after the 12 s timeline has ended. Its value still tells the
    // position, but the help text is left out.
    EXPECT_TRUE(late->offTimeline());
    QAccessibleInterface* outside = QAccessible::queryAccessibleInterface(late);
    EXPECT_EQ(outside->text(QAccessible::Value), "00:20.00, 00:03.00 long, muted");
    EXPECT_TRUE(outside->text(QAccessible::Help).isEmpty());
}

TEST_F(StripAccessibilityTest, MoveToStartOnASoundAlreadyAtZeroOnlySelectsAndSeeks) {
    // The strip shares the fixture's draft, so the change is made in a copy and handed over with
    // setDraft.
    auto at0 = std::make_shared<TimelineDraft>(*draft);
    at0->sounds[0].offset = 0;
    strip->setDraft(at0);
    auto* row = dynamic_cast<TimelineSoundRow*>(strip->rowArea()->rows()[0]);
    ASSERT_TRUE(row);
    row->moveToStart();
    // An offset of 0 leaves nothing to move, so no edit is sent that would change nothing;
    // selecting and seeking happen all the same.
    EXPECT_TRUE(soundEdits.empty());
    EXPECT_EQ(soundSelections.size(), 1u);
    EXPECT_EQ(player.calls.back(), "seek 0");
    row->toggleMute();
    // This single edit comes from the mute, which shows that the move before it sent none.
    ASSERT_EQ(soundEdits.size(), 1u);
    EXPECT_TRUE(soundEdits[0].muted);
}

}  // namespace
}  // namespace kelmo
