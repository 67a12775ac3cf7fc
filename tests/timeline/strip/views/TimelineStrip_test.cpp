// The strip over five real clips (one of 0.5 s) and a sound, shown as a window: the
// short cut's cell, posters and waves arriving, scrubbing the ruler, reordering and
// trimming with the pointer, the heights, following and re-centring the playhead, and
// a clip that goes missing and comes back. With KELMO_SCREENSHOTS set to a folder,
// the strip is also written there as pictures to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "ui/Appearance.h"
#include "ui/TestApplication.h"
#include "platform/qt/QtMainExecutor.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"
#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/views/TimelinePlayheadOverlay.h"
#include "timeline/strip/views/TimelineSoundRow.h"
#include "timeline/strip/views/TimelineStrip.h"
#include "timeline/strip/views/TimelineStripContent.h"

namespace kelmo {
namespace {

using Model = TimelineStripModel;

// Writes five short clips and a sound to a scratch folder and shows the strip over them, with a
// fake player in place of playback. Posters and peaks are loaded from the files and reach the
// strip through the Qt event loop, so a test that needs them has to call waitForArtwork() first.
// Mouse events go directly to the content widget. What the strip asks for is recorded, not carried
// out: cut edits in `actions`, trim previews in `peeks`, seeks in the player. The draft therefore
// stays as built unless a test hands over another one.
struct StripWindowTest : ::testing::Test {
    QApplication& app = test::application();
    QtMainExecutor main;
    test::ScratchFolder folder;
    std::shared_ptr<TimelineDraft> draft = std::make_shared<TimelineDraft>();
    test::FakePlayer player;
    std::unique_ptr<TimelineStrip> strip;
    std::vector<std::pair<TimelineDraft::Action, std::size_t>> actions;
    std::vector<std::optional<TimelinePeek>> peeks;

    StripWindowTest() {
        // The application object is shared by the tests of one process, so its appearance is set
        // only the first time.
        static bool dark = false;
        if (!dark) {
            applyDarkAppearance(app);
            dark = true;
        }
        const double lengths[] = {3, 0.5, 4, 2, 5};
        const char* names[] = {"Harbour.mov", "Flash.mov", "Market.mov", "Gulls.mov", "Dusk.mov"};
        std::vector<TimelineCut> cuts;
        for (int i = 0; i < 5; ++i) {
            test::ClipOptions o;
            o.pattern = test::ClipPattern::bars75;
            // The short clip's 0.5 × 25 = 12.5 frames are cut down to 12.
            o.frames = int(lengths[i] * 25);
            o.width = 480;
            o.height = 270;
            o.sounds = {{220.0 * (i + 1), 0.4, 0, 0, 2}};
            test::writeSyntheticClip(folder.pathOf(names[i]), o);
            Frame frame;
            frame.url = folder.urlOf(names[i]);
            // Exposures run from −0.6 to 0.6 in steps of 0.3, so the graded posters differ from
            // clip to clip.
            frame.grade.exposure = 0.3 * (i - 2);
            // Has to come before mediaFor() below, which looks this entry up.
            draft->addMedia(TimelineMedia::probe(frame));
            TimelineCut cut;
            cut.source = frame.url;
            // The end is taken from the probed file, not from `lengths`, so a cut never asks for
            // more than was really written.
            cut.end = draft->mediaFor(frame.url)->duration;
            cuts.push_back(cut);
        }
        draft->cuts = PersistentVector<TimelineCut>(cuts);
        std::vector<float> tone;
        for (int s = 0; s < 48000 * 6; ++s) {
            // The last factor switches the tone every 12,000 samples: a quarter second of silence,
            // then a quarter second of tone. The drawn wave shows separate bursts instead of a
            // solid bar. The value is pushed twice, once for each channel.
            const float v = 0.5f * float(std::sin(s * 2 * 3.14159265 * 110 / 48000)) * float((s / 12000) % 2);
            tone.push_back(v);
            tone.push_back(v);
        }
        test::writeSound(folder.pathOf("Song.wav"), test::SoundFormat::wav16, {{tone, 2}});
        TimelineSound sound;
        sound.source = folder.urlOf("Song.wav");
        // The sound lies at 1 to 7 s on the timeline, well inside the cuts' 14.5 s.
        sound.offset = 1;
        sound.end = 6;
        draft->sounds.push_back(sound);
        // Cuts and sounds were written directly into the draft, so it is reindexed before the
        // strip sees it.
        draft->reindex();

        strip = std::make_unique<TimelineStrip>(main);
        strip->setPlayer(&player);
        strip->setCallbacks({
            .cutAction = [this](const TimelineDraft::Action& a, std::size_t i) { actions.emplace_back(a, i); },
            .peekChanged = [this](const std::optional<TimelinePeek>& p) { peeks.push_back(p); },
        });
        // The analysis is made here and handed over, so the sound row's wave does not have to be
        // waited for.
        strip->setAnalyses({{sound.source, AudioAnalysis::analyze(sound.source)}});
        strip->setDraft(draft);
        // 1212 points leave 1200 for the cells; the height is the strip's own choice, depending on
        // its rows.
        strip->resize(1212, strip->height());
        strip->show();
        QApplication::processEvents();
    }

    TimelineStripContent& content() { return *strip->content(); }

    // Waits until every cell of the window has its posters and peaks (or `timeout`).
    bool waitForArtwork(int timeoutMs = 15000) {
        // qWaitFor runs the event loop while it waits, which is what lets loaded posters and peaks
        // arrive. Only visible cells are checked, so cells outside the view at a higher zoom don't
        // hold it up. A clip that fails to load keeps its cell empty, and the wait then ends with
        // false.
        return QTest::qWaitFor(
            [&] {
                if (!strip->currentLayout()) return false;
                const TimelineLayout& layout = *strip->currentLayout();
                for (const TimelineLayout::Cell& cell : layout.visibleCells()) {
                    const auto* state = content().cellState(cell.id);
                    if (!state || state->images.empty() || state->images[0].isNull() || state->peaks.empty()) return false;
                }
                return true;
            },
            timeoutMs);
    }

    // `buttons` is what is held after the event: the left button for presses and moves, none for a
    // release. As in Qt's own events, a move names no button as its cause.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, content().mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&content(), &event);
    }
    // Lane coordinates (strip x, y from the ruler's top) to content points.
    static QPointF at(double x, double y) { return {x + Model::kInset, y + Model::kVerticalInset}; }

    // Does nothing unless KELMO_SCREENSHOTS is set, so the tests pass without a folder to write
    // to.
    void screenshot(const char* name) {
        if (const char* dir = std::getenv("KELMO_SCREENSHOTS")) {
            QDir().mkpath(dir);
            strip->grab().save(QString(dir) + "/" + name + ".png");
        }
    }
};

TEST_F(StripWindowTest, TheShortCutsCellIs100PointsAndPostersAndWavesArrive) {
    ASSERT_TRUE(strip->currentLayout());
    const TimelineLayout& layout = *strip->currentLayout();
    // By length alone, 0.5 of 14.5 s would get about 41 of the 1200 points; a short cut is widened
    // to 100 and the others share the rest, so the total stays 1200. The cell itself is 4 points
    // narrower than its slot.
    EXPECT_DOUBLE_EQ(layout.spacing->widths[1], 100);
    EXPECT_NEAR(layout.spacing->width, 1200, 1e-6);
    EXPECT_DOUBLE_EQ(content().cellRect(1).width(), 96);
    ASSERT_TRUE(waitForArtwork());
    const auto* shortCell = content().cellState(draft->cuts[1].id);
    EXPECT_EQ(shortCell->count, 2);  // 96 pt: two posters
    EXPECT_EQ(shortCell->peaks.size(), 640u);
    // The height with one sound row: 46 + 125.
    EXPECT_EQ(strip->height(), 171);
    // The playhead is 16 points shorter than the strip, here and at the other heights below.
    EXPECT_EQ(strip->playhead()->height(), 155);
    QApplication::processEvents();
    screenshot("strip-five-clips");
    // KELMO_STRIP_HOLD_MS keeps the window up that long acting as the editor would
    // (cut edits applied, Ctrl+Z undoes), to be tried by hand under a display server.
    if (const char* hold = std::getenv("KELMO_STRIP_HOLD_MS")) {
        auto working = std::make_shared<TimelineDraft>(*draft);
        strip->setCallbacks({
            .cutAction =
                [&](const TimelineDraft::Action& a, std::size_t i) {
                    // The action is tried on a copy. If apply() returns no time, the copy is
                    // dropped and the strip keeps the draft it shares.
                    auto next = std::make_shared<TimelineDraft>(*working);
                    if (const auto t = next->apply(a, i, player.now)) {
                        working = next;
                        // The new draft goes in before the seek and the new time, because the time
                        // apply() returned belongs to the edited timeline.
                        strip->setDraft(working);
                        player.seek(*t);
                        strip->playerTimeChanged(*t);
                    }
                },
            .peekChanged =
                [&](const std::optional<TimelinePeek>& p) {
                    if (p) std::printf("%s   %s\n", p->isStart ? "Source in" : "Source out",
                                       TimelineDraft::timecode(p->time, true).c_str());
                },
        });
        QShortcut undo(QKeySequence::Undo, strip.get());
        QObject::connect(&undo, &QShortcut::activated, [&] {
            auto next = std::make_shared<TimelineDraft>(*working);
            // The history travels with each copy of the draft, so undoing works on a fresh copy
            // too. A false result means nothing was undone, and the strip is left alone.
            if (next->undoRedo(true, player.now)) {
                working = next;
                strip->setDraft(working);
            }
        });
        // The player's time reaches the strip as the editor forwards it.
        QTimer clock;
        double shown = player.now;
        QObject::connect(&clock, &QTimer::timeout, [&] {
            // Passes a time on only when it differs from the last one, and remembers it in the
            // same step.
            if (player.now != shown) strip->playerTimeChanged(shown = player.now);
        });
        clock.start(16);
        strip->move(40, 40);
        strip->activateWindow();
        // Runs the event loop for the given time, so the window reacts to input. A value that is
        // not a number counts as 0 and ends the wait at once.
        QTest::qWait(std::atoi(hold));
    }
}

TEST_F(StripWindowTest, DraggingTheRulerScrubsAndTheReleaseSeeks) {
    // The press is on the ruler, and that decides the gesture: the later points at y = 60 are over
    // the cells, yet they go on scrubbing and edit no cut.
    mouse(QEvent::MouseButtonPress, at(100, 10), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(300, 60), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(320, 60), Qt::NoButton);
    ASSERT_EQ(player.calls.size(), 3u);
    // rfind with position 0 asks whether the text begins with "scrub"; the time after it is not
    // checked.
    EXPECT_EQ(player.calls[0].rfind("scrub", 0), 0u);
    EXPECT_EQ(player.calls[1].rfind("scrub", 0), 0u);
    // The final seek uses the point of the release, x = 320, not that of the last move.
    EXPECT_EQ(player.calls[2], "seek " + test::FakePlayer::format(strip->currentLayout()->time(320)));
    EXPECT_TRUE(actions.empty());
}

TEST_F(StripWindowTest, DraggingCutThreeBeforeCutOneShowsTheDropLineAndUndoRestoresTheOrder) {
    ASSERT_TRUE(waitForArtwork());
    // A copy, so the positions from before the drag stay available whatever the strip does with
    // its current layout.
    const TimelineLayout layout = *strip->currentLayout();
    // 60 points into the cell is clear of the edge, so the press takes hold of the whole cut and
    // not of a trim handle.
    const double from = layout.spacing->origins[2] + 60;
    mouse(QEvent::MouseButtonPress, at(from, 60), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(from - 200, 60), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(40, 60), Qt::LeftButton);
    EXPECT_EQ(strip->model().dragIndex(), 2u);
    // At x = 40 the pointer is near the start of the first cell, so the cut would land before it.
    EXPECT_EQ(strip->model().dropIndex(), 0u);
    // Half of the 4 points between two cells, to the left of the first one, which begins at 0.
    EXPECT_EQ(strip->model().dropIndicatorX(layout), -2);
    EXPECT_FALSE(strip->playhead()->isVisible());  // hidden while dragging
    QApplication::processEvents();
    screenshot("strip-drop-line");
    mouse(QEvent::MouseButtonRelease, at(40, 60), Qt::NoButton);
    EXPECT_TRUE(strip->playhead()->isVisible());
    ASSERT_EQ(actions.size(), 1u);
    // One drag gives one action, sent at the release: move the cut at index 2 to index 0.
    EXPECT_EQ(actions[0].first.kind, TimelineDraft::Action::Kind::move);
    EXPECT_EQ(actions[0].first.destination, 0u);
    EXPECT_EQ(actions[0].second, 2u);

    // The editor applies it; undo brings the old order back.
    TimelineDraft edited = *draft;
    // Ids are noted before the edit, since the indices mean other cuts afterwards.
    const std::vector<Uuid> before = {draft->cuts[0].id, draft->cuts[1].id, draft->cuts[2].id};
    // `edited` is a separate copy of the draft, so the strip on screen doesn't change here.
    ASSERT_TRUE(edited.apply(actions[0].first, actions[0].second, 0));
    EXPECT_EQ(edited.cuts[0].id, before[2]);
    edited.undoRedo(true, 0);
    EXPECT_EQ(edited.cuts[0].id, before[0]);
    EXPECT_EQ(edited.cuts[2].id, before[2]);
}

TEST_F(StripWindowTest, NothingOfTheCellsUnderADraggedCutShowsThroughIt) {
    // The same drag over a neighbour of another name: the dragged cell must look the same.
    std::filesystem::copy_file(folder.pathOf("Harbour.mov"), folder.pathOf("Harbour at dusk from the pier.mov"));
    auto renamed = std::make_shared<TimelineDraft>(*draft);
    // Starts from the first clip's own frame, so its exposure is carried over and does not become
    // a second difference.
    Frame frame = draft->mediaFor(draft->cuts[0].source)->frame;
    frame.url = folder.urlOf("Harbour at dusk from the pier.mov");
    renamed->addMedia(TimelineMedia::probe(frame));
    // The copied cut keeps its id and range; only its source changes.
    TimelineCut first = renamed->cuts[0];
    first.source = frame.url;
    renamed->cuts.set(0, first);
    renamed->reindex();

    // Drags the short second cut 200 points to the left, over the first cell, takes a picture of
    // it there and lets go. The release only records an action, so the order of the cuts is the
    // same for the second run.
    auto draggedCell = [&] {
        EXPECT_TRUE(waitForArtwork());
        const TimelineLayout layout = *strip->currentLayout();
        const double from = layout.spacing->origins[1] + 50;
        mouse(QEvent::MouseButtonPress, at(from, 60), Qt::LeftButton);
        mouse(QEvent::MouseMove, at(from - 120, 60), Qt::LeftButton);
        mouse(QEvent::MouseMove, at(from - 200, 60), Qt::LeftButton);
        EXPECT_EQ(strip->model().dragIndex(), 1u);
        QApplication::processEvents();
        // The pixels wholly inside the cell (its edges fall between pixels).
        const QRectF shape = content().cellRect(1).translated(strip->model().dragOffset(), 0);
        // Pixels on the border are partly covered and blend with what lies below, so they would
        // differ even with an opaque cell. Rounding inwards leaves them out; the −1 is there
        // because a QRect made from two points includes the second.
        const QPoint topLeft(int(std::ceil(shape.left())), int(std::ceil(shape.top())));
        const QRect cell(topLeft, QPoint(int(std::floor(shape.right())) - 1, int(std::floor(shape.bottom())) - 1));
        // Guards the test itself: if the dragged cell stopped short of the label, the two pictures
        // would agree for the wrong reason.
        EXPECT_LT(cell.left(), content().cellRect(0).center().x()) << "over the first cell's name";
        const QImage picture = content().grab(cell).toImage();
        mouse(QEvent::MouseButtonRelease, at(from - 200, 60), Qt::NoButton);
        return picture;
    };
    const QImage overShortName = draggedCell();
    strip->setDraft(renamed);
    QApplication::processEvents();
    const QImage overLongName = draggedCell();
    // Two null images would compare as equal, so the comparison counts only if a picture was
    // really taken.
    ASSERT_FALSE(overShortName.isNull());
    EXPECT_TRUE(overShortName == overLongName);
}

TEST_F(StripWindowTest, ABlueEdgeDragPeeksAtTheSourceFrame) {
    player.now = 4;  // in cut 2 (3.5 … 7.5 s)
    // Makes cut 2 the current one, because only the current cut has edges to drag.
    strip->playerTimeChanged(4);
    const TimelineLayout layout = *strip->currentLayout();
    // Six points inside the cell is on its start handle; the reordering test presses at 60 and
    // gets the whole cut.
    const double edge = layout.spacing->origins[2] + 6;
    mouse(QEvent::MouseButtonPress, at(edge, 60), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(edge + 40, 60), Qt::LeftButton);
    ASSERT_FALSE(peeks.empty());
    // Checks that the last report holds a peek before it is read; an empty one means that the trim
    // is over.
    ASSERT_TRUE(peeks.back());
    EXPECT_EQ(peeks.back()->index, 2u);
    EXPECT_TRUE(peeks.back()->isStart);
    // The cut began at the start of its clip, so dragging the edge to the right must give a later
    // source time.
    EXPECT_GT(peeks.back()->time, 0);
    EXPECT_FALSE(strip->playhead()->isVisible());
    // What the editor shows beside it.
    const std::string label = "Source in   " + TimelineDraft::timecode(peeks.back()->time, true);
    EXPECT_EQ(label.rfind("Source in   00:0", 0), 0u);
    QApplication::processEvents();
    screenshot("strip-trim");
    mouse(QEvent::MouseButtonRelease, at(edge + 40, 60), Qt::NoButton);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first.kind, TimelineDraft::Action::Kind::trim);
    // The release sends the trim and reports an empty peek, which tells the editor to take its
    // preview away.
    EXPECT_EQ(peeks.back(), std::nullopt);
}

TEST_F(StripWindowTest, ALostGrabEndsTheTrimWithoutSendingIt) {
    player.now = 4;
    strip->playerTimeChanged(4);
    const double edge = strip->currentLayout()->spacing->origins[2] + 6;
    mouse(QEvent::MouseButtonPress, at(edge, 60), Qt::LeftButton);
    mouse(QEvent::MouseMove, at(edge + 40, 60), Qt::LeftButton);
    // Stands in for the system taking the mouse away in the middle of the drag, with no release to
    // follow.
    QEvent ungrab(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(&content(), &ungrab);
    EXPECT_FALSE(strip->model().trimPeek());
    EXPECT_TRUE(strip->playhead()->isVisible());
    // A whole click elsewhere comes afterwards: a trim that was only put aside would be sent by
    // this release.
    mouse(QEvent::MouseButtonPress, at(1100, 60), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, at(1100, 60), Qt::NoButton);
    EXPECT_TRUE(actions.empty());
}

TEST_F(StripWindowTest, FollowsThePlayheadAndRecentresOnZoom) {
    strip->setZoom(4);  // 4,800 pt of cells in a 1,200 pt view
    QApplication::processEvents();
    QScrollBar* bar = strip->horizontalScrollBar();
    // Scrolled to the start by hand, so that 9 s lies outside the view and the next time has to
    // move it.
    bar->setValue(0);
    QApplication::processEvents();
    const double t = 9;  // well past the view
    player.now = t;
    strip->playerTimeChanged(t);
    const double x = strip->currentLayout()->xPosition(t) + Model::kInset;
    // Following does not centre: the playhead is brought to 15 % of the view's width, which leaves
    // most of the view for what plays next. The inset is part of x because the bar scrolls content
    // points.
    EXPECT_EQ(bar->value(), int(std::lround(x - 0.15 * strip->viewport()->width())));
    // Zooming re-centres on the playhead.
    strip->setZoom(8);
    QApplication::processEvents();
    const double centred = strip->currentLayout()->xPosition(t) - 0.5 * strip->viewport()->width();
    EXPECT_NEAR(bar->value(), centred, 1);
    // At the start the position is clamped at 0.
    player.now = 0.1;
    // Centring 0.1 s would need a negative scroll position, so the bar stays at its start.
    strip->setZoom(2);
    EXPECT_EQ(bar->value(), 0);
    // Playback inside the view does not scroll.
    strip->setZoom(4);
    bar->setValue(0);
    player.now = 0.5;
    // 0.5 s is already in view at zoom 4, and a view that shows the playhead must stay where it
    // is.
    strip->playerTimeChanged(0.5);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(StripWindowTest, HeightsWithoutRowsAndWithManyRows) {
    auto bare = std::make_shared<TimelineDraft>(*draft);
    bare->sounds.clear();
    strip->setDraft(bare);
    // Without rows the height is the 171 of the fixture's strip less one sound row of 46.
    EXPECT_EQ(strip->height(), 125);
    EXPECT_EQ(strip->playhead()->height(), 109);
    EXPECT_FALSE(strip->rowArea()->isVisible());
    auto many = std::make_shared<TimelineDraft>(*draft);
    for (int i = 0; i < 3; ++i) {
        TimelineSound s = draft->sounds[0];
        // Copies of a sound share its id, and rows are kept by id, so each needs a new one.
        s.id = Uuid::random();
        many->sounds.push_back(s);
    }
    strip->setDraft(many);
    // Four sound rows need 184 points but only 138 are shown: 125 + 138 = 263. All four rows exist
    // even so.
    EXPECT_EQ(strip->height(), 263);
    EXPECT_EQ(strip->playhead()->height(), 247);
    EXPECT_EQ(strip->rowArea()->height(), 138);
    EXPECT_EQ(strip->rowArea()->rows().size(), 4u);
    strip->setSelection(std::nullopt, many->sounds[3].id);
    QApplication::processEvents();
    screenshot("strip-sound-rows");
}

TEST_F(StripWindowTest, KeyframesMutesAndASoundPastTheEndAtZoomThree) {
    auto edit = std::make_shared<TimelineDraft>(*draft);
    edit->cuts.update(0, [](TimelineCut& cut) {
        ClipMotion motion;
        // The keys at 1.0 and 1.02 s are only 0.02 s apart, about 5 points at zoom three, where
        // some 3600 points cover 14.5 s. The picture shows how such close marks are drawn.
        for (double t : {0.2, 1.0, 1.02, 2.9}) motion.keys.push_back({t, {}});
        cut.motion = motion;
    });
    edit->cuts.update(2, [](TimelineCut& cut) { cut.muted = true; });
    TimelineSound late = edit->sounds[0];
    late.id = Uuid::random();
    // Far beyond the end of the cuts at 14.5 s, so its row has no place for it on the timeline.
    late.offset = 40;
    late.role = TimelineRole::effect;
    edit->sounds.push_back(late);
    strip->setDraft(edit);
    strip->setZoom(3);
    strip->setSelection(std::nullopt, edit->sounds[0].id);
    ASSERT_TRUE(waitForArtwork());
    // At three times the width the cells no longer fit the view, so the bar has to appear.
    EXPECT_TRUE(strip->horizontalScrollBar()->isVisible());
    ASSERT_EQ(strip->rowArea()->rows().size(), 2u);
    auto* lateRow = dynamic_cast<TimelineSoundRow*>(strip->rowArea()->rows()[1]);
    ASSERT_TRUE(lateRow);
    EXPECT_TRUE(lateRow->offTimeline());
    // With a sound selected no cell is selected, so no cut shows trim handles.
    EXPECT_FALSE(strip->model().cellSelected(0));
    QApplication::processEvents();
    screenshot("strip-zoom-three");
}

TEST_F(StripWindowTest, AClickOnASoundPastTheEndSelectsIt) {
    std::vector<Uuid> selected;
    // Replaces the fixture's callbacks with ones for selection, recorded in the local list.
    strip->setCallbacks({
        .selectSound = [&](const Uuid& id) { selected.push_back(id); },
        .selectLayer = [](const std::optional<Uuid>&) {},
    });
    auto edit = std::make_shared<TimelineDraft>(*draft);
    // The only sound now starts at 40 s. Its row must still exist and take clicks, or the sound
    // could no longer be selected from the strip.
    edit->sounds[0].offset = 40;
    strip->setDraft(edit);
    QApplication::processEvents();
    ASSERT_EQ(strip->rowArea()->rows().size(), 1u);
    auto* row = dynamic_cast<TimelineSoundRow*>(strip->rowArea()->rows()[0]);
    ASSERT_TRUE(row && row->offTimeline());
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));  // on its name, not its button
    // Comparing the whole list also checks that one click selects once.
    EXPECT_EQ(selected, std::vector<Uuid>{edit->sounds[0].id});
    EXPECT_TRUE(actions.empty());
}

TEST_F(StripWindowTest, AMissingClipShowsGreyCellsAndLoadsOnceItIsBack) {
    const std::string path = draft->cuts[3].source.path();
    const std::string aside = path + ".aside";
    // Moved aside before the new strip exists. The fixture's strip may have loaded the clip
    // already, so a fresh one is needed to meet the missing file. The draft still has the probed
    // media, so the cut keeps its cell.
    std::filesystem::rename(path, aside);
    auto fresh = std::make_unique<TimelineStrip>(main);
    fresh->setPlayer(&player);
    fresh->setDraft(draft);
    fresh->resize(1212, fresh->height());
    fresh->show();
    const Uuid missing = draft->cuts[3].id;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* state = fresh->content()->cellState(missing);
            // Posters and peaks fail separately, so both flags are waited for; going on after the
            // first could let the other load find the file again.
            return state && state->postersFailed && state->peaksFailed;
        },
        15000));
    // Looked up again after the wait, since the pointer inside the check was local to it.
    const auto* state = fresh->content()->cellState(missing);
    EXPECT_TRUE(state->peaks.empty());
    EXPECT_TRUE(state->images.empty());
    std::filesystem::rename(aside, path);
    // The file must be back before this call, which starts the failed loads again.
    fresh->content()->retryFailed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto* s = fresh->content()->cellState(missing);
            // The peaks must come back in full, 640 of them as for a clip that was never missing,
            // along with a real first poster.
            return s && !s->images.empty() && !s->images[0].isNull() && s->peaks.size() == 640;
        },
        15000));
}

}  // namespace
}  // namespace kelmo
