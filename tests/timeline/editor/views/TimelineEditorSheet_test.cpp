/*
 * Drives the timeline editor's sheet inside a real dialog with actions, keys, mouse events and
 * drops, then checks what the widgets and the editor's draft say. The sheet tests build a Window,
 * which writes its media, fills a studio and shows the dialog, and they wait for opened() before
 * reading the draft. Work posted to the hand-run executor moves on only when a test runs it, so
 * waitFor() alternates it with Qt's event loop. Where a test seeks the player and then reads
 * widgets, it calls playerChanged() and delivers posted events first. The last two tests check the
 * sound file filter and the narrowing label without a Window.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

#include <cmath>

#include "ui/Appearance.h"
#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/StudioFixtures.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/editor/views/FirstFitLabel.h"
#include "timeline/editor/views/TimelineEditorSheet.h"
#include "timeline/editor/views/TimelineOpenPanels.h"
#include "timeline/editor/views/TimelineViewer.h"
#include "timeline/strip/views/TimelineHandles.h"
#include "timeline/strip/views/TimelineInspector.h"
#include "timeline/strip/views/TimelineStrip.h"
#include "timeline/strip/views/TimelineStripContent.h"
#include "timeline/strip/views/TimelinePlayheadOverlay.h"
#include "timeline/strip/views/TimelineRowArea.h"
#include "timeline/player/TimelinePlayback.h"
#include "timeline/strip/TimelineArtwork.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaCounts.h"

namespace kelmo {
namespace {

using C = TimelineControl;

// The editor window over a studio holding two short clips, on a hand-run main thread.
// The main thread of every window of this program. It is never destroyed: the timeline
// player's program builds post their results to it from their own threads, and one
// may still be on its way when a test ends.
ManualMainExecutor& mainThread() {
    static ManualMainExecutor* main = new ManualMainExecutor;
    return *main;
}

// Member order matters at teardown: the destructor body deletes the dialog, then the studio goes,
// and the scratch folder with the clips goes after it.
struct Window {
    ManualMainExecutor& main = mainThread();
    test::ScratchFolder scratch;
    std::unique_ptr<Studio> studio;
    QDialog* dialog = nullptr;
    TimelineEditorSheet* sheet = nullptr;
    bool finished = false;

    Window() {
        test::application();
        test::ClipOptions clip;
        clip.frames = 50;  // 2 s at 25 fps
        for (const char* name : {"a.mov", "b.mov"}) test::writeSyntheticClip(scratch.pathOf(name), clip);
        // Three seconds of stereo at 48 kHz: 48000 × 2 × 3 = 288000 interleaved values. The drop
        // test expects a sound that ends at 3 s from this.
        std::vector<float> samples(48000 * 2 * 3, 0.1f);
        test::writeSound(scratch.pathOf("music.wav"), test::SoundFormat::wav16, {{samples, 2}});
        studio = std::make_unique<Studio>(test::greyEnvironment(main));
        Session session;
        for (const char* name : {"a.mov", "b.mov"}) session.items.push_back(Frame{url(name)});
        studio->replaceSession(session);
        // Runs what replacing the session posted, so the sheet is built over a studio that has
        // settled.
        main.runPending();
        dialog = new QDialog;
        dialog->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // The sheet gets the dialog by reference and also becomes its child through the layout, so
        // deleting the dialog deletes the sheet.
        sheet = new TimelineEditorSheet(*studio, *dialog, main);
        layout->addWidget(sheet);
        // Records that the dialog really finished. A refused close or an open alert leaves the
        // flag false, which the discard test relies on.
        QObject::connect(dialog, &QDialog::finished, [this] { finished = true; });
        dialog->show();
    }
    ~Window() {
        // The dialog goes first, while the studio its sheet refers to still exists. The run after
        // it handles what the closing posted, also before the studio is destroyed.
        delete dialog;
        main.runPending();
    }
    Url url(const std::string& name) const { return Url::fromFilePath(scratch.pathOf(name)); }
    TimelineStudio& editor() const { return sheet->editor(); }
    template <class Predicate>
    bool waitFor(Predicate done, int milliseconds = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > milliseconds) return false;
            main.runPending();
            QTest::qWait(5);
        }
        return true;
    }
    // The draft has no value until the clips are open, so every test that dereferences it waits
    // here first.
    bool opened() { return waitFor([&] { return editor().draft().has_value(); }); }
    // Matches the whole text exactly and returns the first hit, or null, so callers assert the
    // pointer before using it.
    QLabel* label(const QString& text) const {
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    }
};

TEST(TimelineEditorSheet, OpensWithItsSizesAndShowsTheOpeningFirst) {
    Window w;
    // The fixture sets no size itself, and the sheet is handed the dialog in its constructor.
    EXPECT_EQ(w.dialog->minimumSize(), QSize(850, 615));
    EXPECT_EQ(w.dialog->size(), QSize(1080, 764));
    QLabel* opening = w.label(QStringLiteral("Opening clips\u2026"));
    ASSERT_TRUE(opening);
    EXPECT_TRUE(opening->isVisible());
    // Checked before any waiting: until the draft exists there is nothing to split, but the user
    // can already cancel.
    EXPECT_FALSE(w.sheet->action(C::split)->isEnabled());
    EXPECT_TRUE(w.sheet->action(C::cancel)->isEnabled());
    ASSERT_TRUE(w.opened());
    // The pointer from before the opening is used again, so the label has to be hidden and not
    // deleted.
    EXPECT_FALSE(opening->isVisible());
    EXPECT_EQ(w.editor().cutCount(), 2u);
    EXPECT_EQ(w.sheet->action(C::split)->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
}

TEST(TimelineEditorSheet, TheTitleIsInTheSecondTitleStyleAndTheHintBarInTheCallout) {
    Window w;
    ASSERT_TRUE(w.opened());
    // The inspector must be open before the table below is filled, because its pointers are looked
    // up once, at that moment.
    w.sheet->action(C::canvas)->trigger();  // the inspector panel
    ASSERT_TRUE(w.waitFor([&] { return w.dialog->findChild<TimelineInspector*>() != nullptr; }));
    const struct {
        const char* name;
        QWidget* widget;
        TextStyle style;
    } cases[] = {
        {"title", w.label(QStringLiteral("Timeline")), TextStyle::title2},
        {"hint", w.dialog->findChild<QLabel*>(QStringLiteral("hint")), TextStyle::callout},
        {"export note", w.dialog->findChild<QLabel*>(QStringLiteral("exportSizeMessage")), TextStyle::callout},
        {"inspector", w.dialog->findChild<TimelineInspector*>(), TextStyle::callout},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.widget) << c.name;
        EXPECT_EQ(c.widget->font().pixelSize(), textStyleSpec(c.style).pixelSize) << c.name;
    }
    // The loop compares widgets with the style table; these two lines pin the table itself, so a
    // changed style cannot pass unnoticed by changing both sides.
    EXPECT_EQ(textStyleSpec(TextStyle::title2).pixelSize, 17);
    EXPECT_EQ(textStyleSpec(TextStyle::callout).pixelSize, 12);
}

TEST(TimelineEditorSheet, ThePlayButtonNamesWhatItDoesAndTogglesPlayback) {
    Window w;
    ASSERT_TRUE(w.opened());
    auto* play = w.dialog->findChild<LensButton*>(QStringLiteral("playPause"));
    ASSERT_TRUE(play);
    EXPECT_TRUE(play->isEnabled());
    // The tool tip names both directions and the shortcut, while the accessible name tells what
    // the next click does and so changes with the state.
    EXPECT_EQ(play->toolTip(), QStringLiteral("Play or pause  Space"));
    EXPECT_EQ(play->accessibleName(), QStringLiteral("Play"));
    play->click();
    ASSERT_TRUE(w.waitFor([&] { return w.editor().player().playing(); }));
    // The player's state and the button's name are waited for separately, since the button may be
    // refreshed only after the player has started.
    EXPECT_TRUE(w.waitFor([&] { return play->accessibleName() == QStringLiteral("Pause"); }));
    play->click();
    EXPECT_TRUE(w.waitFor([&] { return !w.editor().player().playing() && play->accessibleName() == "Play"; }));
}

TEST(TimelineEditorSheet, TheTimeReadsAsOneLabelLevelWithThePlayButton) {
    Window w;
    ASSERT_TRUE(w.opened());
    auto* time = w.dialog->findChild<QLabel*>(QStringLiteral("time"));
    auto* duration = w.dialog->findChild<QLabel*>(QStringLiteral("duration"));
    auto* play = w.dialog->findChild<LensButton*>(QStringLiteral("playPause"));
    ASSERT_TRUE(time && duration && play);
    // The start, a time between two frames (1.37 s is frame 34.25 at 25 fps) and the very end of
    // two clips of 2 s each.
    for (double at : {0.0, 1.37, 4.0}) {
        SCOPED_TRACE(at);
        w.editor().player().seek(at);
        w.editor().playerChanged();
        // Delivers the window's posted refresh; the events processed next let the layout place the
        // labels at their new widths before the geometry is read.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        EXPECT_EQ(time->text().toStdString(), TimelineDraft::timecode(at, true));
        EXPECT_EQ(duration->text(), QStringLiteral("/  00:04.00"));
        // No room left empty after the time: the slash follows at the row's spacing.
        EXPECT_EQ(time->width(), time->fontMetrics().horizontalAdvance(time->text()));
        // QRect::right() is left + width - 1, hence the extra 1. A time label at 100 with width 50
        // has right 149, and a duration label at 164 gives 164 - 149 - 1 = 14.
        EXPECT_EQ(duration->geometry().left() - time->geometry().right() - 1, 14);
        EXPECT_EQ(duration->width(), duration->fontMetrics().horizontalAdvance(duration->text()));
        // Centres are whole pixels, so widgets of odd and even height can differ by one and still
        // be level.
        EXPECT_NEAR(time->geometry().center().y(), play->geometry().center().y(), 1);
        EXPECT_NEAR(duration->geometry().center().y(), play->geometry().center().y(), 1);
    }
}

TEST(TimelineEditorSheet, CtrlBSplitsAndEscapeAsksBeforeDiscarding) {
    Window w;
    ASSERT_TRUE(w.opened());
    // One second lies inside the first clip, which runs from 0 to 2 s, so a split there turns two
    // cuts into three.
    w.editor().player().seek(1);
    w.editor().playerChanged();
    QCoreApplication::sendPostedEvents();  // the window reads the editor once the command returned
    ASSERT_TRUE(w.sheet->action(C::split)->isEnabled());
    // Sent to the dialog and not to the action, so the shortcut itself is tested too.
    QTest::keyClick(w.dialog, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(w.editor().cutCount(), 3u);
    // The window's own close is refused with an edit to lose.
    w.dialog->close();
    EXPECT_TRUE(w.dialog->isVisible());
    QTest::keyClick(w.dialog, Qt::Key_Escape);
    // The editor's flag is set as soon as the key is handled, but the alert is looked for only
    // after posted events are delivered, because the window shows it from there.
    EXPECT_TRUE(w.editor().confirmsDiscard());
    QCoreApplication::sendPostedEvents();
    auto* alert = w.dialog->findChild<QMessageBox*>(QStringLiteral("discardAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("Discard timeline edits?"));
    EXPECT_FALSE(w.finished);
}

TEST(TimelineEditorSheet, AfterASplitTheBlueEdgesAreOnTheNewCutAndDraggingOneTrims) {
    Window w;
    ASSERT_TRUE(w.opened());
    w.editor().player().seek(1);
    w.editor().playerChanged();
    QCoreApplication::sendPostedEvents();
    QTest::keyClick(w.dialog, Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(w.editor().cutCount(), 3u);  // a 0 … 1, a 1 … 2, b; the playhead on the second
    QCoreApplication::sendPostedEvents();
    auto* strip = w.dialog->findChild<TimelineStrip*>();
    ASSERT_TRUE(strip && strip->currentLayout());
    const TimelineStripModel& model = strip->model();
    // Stays empty if no cell is selected, and then the assertion below stops the test before the
    // value is dereferenced.
    std::optional<std::size_t> blue;
    for (std::size_t i = 0; i < 3; ++i)
        if (model.cellSelected(i)) blue = i;
    ASSERT_EQ(blue, 1u);
    // Drag the blue start edge 40 points to the right.
    const double edge = strip->currentLayout()->spacing->origins[*blue] + 6;
    // Takes x in the strip's own coordinates and adds the insets to reach the content widget. As
    // Qt does, a move names no button of its own and carries the held ones in the buttons
    // argument, while a release names the left button with none still held.
    auto mouse = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF at(x + TimelineStripModel::kInset, 60 + TimelineStripModel::kVerticalInset);
        QMouseEvent event(type, at, strip->content()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(strip->content(), &event);
    };
    // The drag is a full press, move and release; the draft is read only after the release.
    mouse(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    mouse(QEvent::MouseMove, edge + 40, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, edge + 40, Qt::NoButton);
    const TimelineDraft& draft = *w.editor().draft();
    ASSERT_EQ(draft.cuts.size(), 3u);
    EXPECT_EQ(draft.cuts[1].source, w.url("a.mov"));
    EXPECT_GT(draft.cuts[1].start, 1.0);  // trimmed, not moved
    // The cut before keeps the end the split gave it, so trimming the second cut's start does not
    // reach into its neighbour.
    EXPECT_DOUBLE_EQ(draft.cuts[0].end, 1.0);
}

TEST(TimelineEditorSheet, TenOpeningsAndClosingsLeaveNoPlayerDecoderOrCacheBehind) {
    test::application();
    // Counts from before the first round are the baseline, so objects that earlier tests in the
    // same process left alive do not disturb the comparison.
    const int players = TimelinePlayback::live(), artwork = TimelineArtwork::live(), decoders = liveDecoders();
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        {
            // The inner block destroys the Window before the counters are read again.
            Window w;
            ASSERT_TRUE(w.opened());
            EXPECT_EQ(TimelinePlayback::live(), players + 1);
            EXPECT_EQ(TimelineArtwork::live(), artwork + 1);
            // The strip's posters and the still of the playhead are made, so the editor
            // has decoded and scaled pictures before it closes.
            auto* strip = w.dialog->findChild<TimelineStrip*>();
            ASSERT_TRUE(strip);
            ASSERT_TRUE(w.waitFor([&] {
                w.main.advance(std::chrono::milliseconds(20));  // the artwork's short waits before each load
                if (!strip->currentLayout()) return false;
                // Only visible cells are asked for a picture; waiting for one outside the view
                // could run into the time limit.
                for (const TimelineLayout::Cell& cell : strip->currentLayout()->visibleCells()) {
                    const auto* state = strip->content()->cellState(cell.id);
                    if (!state || state->images.empty() || state->images[0].isNull()) return false;
                }
                return true;
            }));
            // No wait follows this seek, so the dialog may close while the still for 1.3 s is
            // being made. Nothing was edited, so Escape closes without asking.
            w.editor().player().seek(1.3);
            w.editor().playerChanged();
            QTest::keyClick(w.dialog, Qt::Key_Escape);
            ASSERT_TRUE(w.finished);
        }
        // Qt leaves deleteLater() objects alone in a plain processEvents() at this loop level, so
        // their deletion is requested by event type; without it they would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // Players and artwork must be gone at once, whereas decoders get up to 5 s below because
        // they end on other threads.
        EXPECT_EQ(TimelinePlayback::live(), players);
        EXPECT_EQ(TimelineArtwork::live(), artwork);
        // A decoder of a still or poster cancelled at the close ends on its thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return liveDecoders() == decoders; }, 5000)) << liveDecoders();
        // What outlives the editor is bounded: the conversion's few idle scalers.
        EXPECT_LE(liveScalers(), int(kKeptScalers));
    }
}

TEST(TimelineEditorSheet, WhilePlayingOnlyThePlayheadMovesInTheStrip) {
    Window w;
    ASSERT_TRUE(w.opened());
    auto* strip = w.dialog->findChild<TimelineStrip*>();
    ASSERT_TRUE(strip && strip->rowArea());
    w.sheet->action(C::playPause)->trigger();
    ASSERT_TRUE(w.waitFor([&] { return w.editor().player().playing(); }));
    QCoreApplication::sendPostedEvents();
    // Taken after the posted events, so changes caused by starting playback are not mistaken for a
    // rebuild. Holding the pointer keeps the old context alive, so a new one could not get the
    // same address and pass the comparison at the end.
    const auto rows = strip->rowArea()->context();
    const double startX = strip->playhead()->x();
    // A second of playback on the player's clock, the window refreshing at every time.
    ASSERT_TRUE(w.waitFor([&] {
        // Steps of 16 ms, about one refresh each; passing one second takes some 63 of them.
        w.main.advance(std::chrono::milliseconds(16));
        QCoreApplication::sendPostedEvents();
        return w.editor().player().time() > 1;
    }));
    EXPECT_GT(strip->playhead()->x(), startX);
    EXPECT_EQ(strip->rowArea()->context().get(), rows.get());  // the rows were not rebuilt
}

TEST(TimelineEditorSheet, EscapeWithoutEditsCloses) {
    Window w;
    ASSERT_TRUE(w.opened());
    QTest::keyClick(w.dialog, Qt::Key_Escape);
    EXPECT_TRUE(w.finished);
    EXPECT_FALSE(w.studio->album().timeline);  // nothing written back
}

TEST(TimelineEditorSheet, DroppingAWavAddsALaneAndShowsTheMixer) {
    Window w;
    ASSERT_TRUE(w.opened());
    // What a drop from the file manager hands the window.
    const QList<QUrl> dropped = {QUrl::fromLocalFile(QString::fromStdString(w.scratch.pathOf("music.wav")))};
    EXPECT_TRUE(w.sheet->acceptDrops());
    // A true result only says that the drop was taken; the sound is in the draft once importing()
    // turns false.
    EXPECT_TRUE(w.sheet->dropURLs(dropped));
    ASSERT_TRUE(w.waitFor([&] { return !w.editor().importing(); }));
    ASSERT_EQ(w.editor().draft()->sounds.size(), 1u);
    EXPECT_TRUE(w.editor().showsMixer());
    // The sound keeps its own length of 3 s, although the two clips last 4 s.
    EXPECT_NEAR(w.editor().draft()->sounds[0].end, 3, 0.01);
    // A second drop during an import is refused.
    w.editor().addAudio({w.url("music.wav")});
    EXPECT_FALSE(w.sheet->dropURLs(dropped));
    // Lets the import finish before the Window is torn down.
    w.waitFor([&] { return !w.editor().importing(); });
}

TEST(TimelineEditorSheet, SingleKeysLeaveTextFieldsAlone) {
    Window w;
    ASSERT_TRUE(w.opened());
    // A child of the sheet, so its keys pass where the sheet's single-key shortcuts could take
    // them.
    auto* field = new QLineEdit(w.sheet);
    field->show();
    field->setFocus();
    w.dialog->activateWindow();
    // Focus is asked for again because a widget holds the keyboard focus only while its window is
    // active.
    field->setFocus();
    // Puts the playhead in the first cut, whose mute flag is checked below.
    w.editor().player().seek(0.5);
    QTest::keyClick(field, Qt::Key_M);
    QTest::keyClick(field, Qt::Key_Space);
    // Shows that both keys reached the field; without this, the two checks below would also pass
    // if the keys had gone nowhere.
    EXPECT_EQ(field->text(), QStringLiteral("m "));
    EXPECT_FALSE(w.editor().draft()->cuts[0].muted);
    EXPECT_FALSE(w.editor().player().playing());
}

TEST(TimelineEditorSheet, TheHandlesFollowTheCanvasWhenTheInspectorNarrowsTheViewer) {
    Window w;
    ASSERT_TRUE(w.opened());
    auto* viewer = w.dialog->findChild<TimelineViewer*>();
    auto* handles = w.dialog->findChild<TimelineHandles*>();
    ASSERT_TRUE(viewer && handles);
    const int wide = viewer->width();
    // The inspector opens beside the viewer: the viewer narrows after the window
    // placed the handles for the canvas it had.
    w.sheet->action(C::canvas)->trigger();
    ASSERT_TRUE(w.waitFor([&] { return viewer->width() < wide && handles->isVisible(); }));
    QCoreApplication::sendPostedEvents();
    // toAlignedRect() gives the smallest whole-pixel rectangle around the canvas: edges at 10.4
    // and 20.2 become 10 and 21.
    EXPECT_EQ(handles->geometry(), viewer->canvasRect().toAlignedRect());
    // And again when the window itself is resized.
    const QSize narrow = viewer->size();
    // Growing the window changes the viewer's size with the inspector still open, so the handles
    // must follow without a new action.
    w.dialog->resize(w.dialog->width() + 120, w.dialog->height() + 60);
    ASSERT_TRUE(w.waitFor([&] { return viewer->size() != narrow; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handles->geometry(), viewer->canvasRect().toAlignedRect());
}

TEST(TimelineOpenPanels, TheSoundFilterTakesAnyLetterCase) {
    const QString filter = soundFileFilter();
    // Cuts the patterns out of the dialog filter: from "Name (*.x *.y)" the part after the bracket
    // is "*.x *.y)", and chopped(1) drops the closing bracket.
    const QString patterns = filter.section(QLatin1Char('('), 1).chopped(1);
    // The expression is case-sensitive by default, so "SONG.MP3" matches only if the pattern
    // itself covers both cases. The converted wildcard is anchored at both ends, which is why
    // "song.mp3.part" is refused.
    auto matches = [&](const QString& name) {
        for (const QString& pattern : patterns.split(QLatin1Char(' ')))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    // The exact count has to be changed together with the list of sound types.
    EXPECT_EQ(patterns.split(QLatin1Char(' ')).size(), 13);
    for (const char* name : {"SONG.MP3", "song.mp3", "Take.Wav", "voice.AIFF", "clip.M4V"})
        EXPECT_TRUE(matches(QString::fromLatin1(name))) << name;
    for (const char* name : {"notes.txt", "song.mp3.part", "photo.jpg"})
        EXPECT_FALSE(matches(QString::fromLatin1(name))) << name;
}

TEST(FirstFitLabel, NarrowsByWholeCandidatesToNothing) {
    test::application();
    FirstFitLabel label;
    // Ordered from the longest text to the shortest; the label shows the first that fits.
    const QStringList candidates = {QStringLiteral("Trip  \u00b7  4 clips  \u00b7  00:16.00"),
                                    QStringLiteral("4 clips  \u00b7  00:16.00"), QStringLiteral("4 clips")};
    label.setCandidates(candidates);
    const QFontMetrics m = label.fontMetrics();
    struct Case {
        int width;
        QString shown;
    };
    // Widths sit exactly on the limits: a text's full advance still shows it, and one pixel less
    // drops to the next candidate, or to an empty text after the last.
    for (const Case& c : {Case{m.horizontalAdvance(candidates[0]), candidates[0]},
                          Case{m.horizontalAdvance(candidates[0]) - 1, candidates[1]},
                          Case{m.horizontalAdvance(candidates[2]), candidates[2]},
                          Case{m.horizontalAdvance(candidates[2]) - 1, QString()}}) {
        label.resize(c.width, 20);
        EXPECT_EQ(label.shownText(), c.shown) << c.width;
    }
    // A minimum width of zero lets a layout squeeze the label until nothing is shown.
    EXPECT_EQ(label.minimumSizeHint().width(), 0);
}

}  // namespace
}  // namespace kelmo
