/*
 * Drives a GradeHelpSheet over a real Studio with key clicks, menu actions and direct calls on its
 * flow, then reads back what the sheet's labels show. Questions go in through the field and
 * Return, topics through the browse menu or flow().showTopic, and either way the result appears in
 * the topic title, topic status and step labels. The status line takes the other path: it follows
 * the studio's session and view, which the last test also reads through readHelpSnapshot. The
 * studio and the sheet are built again for each test, while the QApplication is shared.
 */
#include "assist/views/GradeHelpSheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include "ui/LensButton.h"
#include "assist/views/HelpSnapshotReader.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

struct Sheet : ::testing::Test {
    // QApplication keeps references to argc and argv for as long as it lives, so all three are
    // static instead of locals that end with this call. The instance check lets another suite in
    // the same process create the application first, as Qt allows only one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    // The order of the three members matters: the environment takes the address of main, and the
    // sheet takes a reference to the studio. Members are built from top to bottom and destroyed in
    // reverse, so each one outlives whatever refers to it.
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio = [this] {
        StudioEnvironment environment;
        environment.main = &main;
        return std::make_unique<Studio>(environment);
    }();
    GradeHelpSheet sheet{*studio, systemLanguageModel()};
};

// A null label reads as an empty string, so a missing label fails the comparison with its expected
// text and doesn't crash the test.
QString text(QLabel* label) { return label ? label->text() : QString(); }

TEST_F(Sheet, OpensOnTheSuggestedGuide) {
    sheet.show();
    EXPECT_EQ(sheet.size(), QSize(560, 500));
    EXPECT_EQ(text(sheet.statusLineLabel()), "No shot selected");
    EXPECT_EQ(text(sheet.topicTitleLabel()), "Start editing");
    EXPECT_EQ(text(sheet.topicStatusLabel()), "Suggested guide");
    EXPECT_EQ(sheet.questionField()->placeholderText(), "Ask about editing, saving or export");
    EXPECT_EQ(sheet.askButton()->text(), "Ask");
    EXPECT_FALSE(sheet.askButton()->isEnabled());
    ASSERT_EQ(sheet.quickButtons().size(), 3u);
    EXPECT_EQ(sheet.quickButtons()[0]->text(), "White balance");
    EXPECT_EQ(sheet.quickButtons()[1]->text(), "Match a scene");
    EXPECT_EQ(sheet.quickButtons()[2]->text(), "Export files");
    EXPECT_EQ(sheet.doneButton()->text(), "Done");
    EXPECT_EQ(sheet.browseButton()->text(), "Browse topics");
    // isVisibleTo asks whether the footer would show whenever the sheet does, so the answer
    // doesn't depend on the window really being on screen.
    EXPECT_TRUE(sheet.footerLabel()->isVisibleTo(&sheet));
    EXPECT_EQ(text(sheet.footerLabel()), "The on-device language model is unavailable. Local search is available.");
    EXPECT_EQ(text(sheet.captionLabel()), "Search and guides run on this computer. Nothing is uploaded or edited.");
}

TEST_F(Sheet, AskingShowsTheNumberedGuide) {
    sheet.show();
    QTest::keyClicks(sheet.questionField(), "How do I crop?");
    EXPECT_TRUE(sheet.askButton()->isEnabled());
    QTest::keyClick(sheet.questionField(), Qt::Key_Return);
    EXPECT_EQ(text(sheet.topicTitleLabel()), "Crop and straighten");
    EXPECT_EQ(text(sheet.topicStatusLabel()), "Local search");
    ASSERT_EQ(sheet.stepLabels().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto [number, step] = sheet.stepLabels()[i];
        EXPECT_EQ(number->text(), QString::number(i + 1));
        EXPECT_EQ(number->palette().color(QPalette::WindowText), QColor(42, 191, 255));
        EXPECT_TRUE(step->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(step->wordWrap());
    }
    EXPECT_EQ(text(sheet.stepLabels()[0].second), "Press C. Choose an aspect ratio or zoom in, then drag the image to reframe.");
    // Wrapped steps take their own height, not more.
    for (auto [number, step] : sheet.stepLabels()) EXPECT_EQ(step->height(), step->heightForWidth(step->width()));
}

TEST_F(Sheet, TheBrowserHasTwoSectionsWithoutOther) {
    QStringList titles;
    QStringList sections;
    // Section titles are the texts of the menu's separators. The conditional yields one of the two
    // lists itself, not a copy, so << appends to the right one and each list keeps the menu's
    // order.
    for (QAction* action : sheet.browseMenu()->actions()) (action->isSeparator() ? sections : titles) << action->text();
    EXPECT_EQ(sections, (QStringList{"Edit and save", "Other guides"}));
    // An ASSERT, because titles[8] and last() below would read out of range on a shorter list.
    ASSERT_EQ(titles.size(), 30);
    EXPECT_EQ(titles.mid(0, 8), (QStringList{"Save and reopen a project", "Zoom and check focus", "Denoise",
                                             "Crop and straighten", "Local masks", "Trim a clip",
                                             "Edit video and mix audio", "Resize on export"}));
    EXPECT_EQ(titles[8], "Start editing");
    EXPECT_EQ(titles.last(), "How help works");
    EXPECT_FALSE(titles.contains("Other"));
    for (QAction* action : sheet.browseMenu()->actions())
        if (action->text() == "Denoise") action->trigger();
    EXPECT_EQ(text(sheet.topicTitleLabel()), "Denoise");
    EXPECT_EQ(text(sheet.topicStatusLabel()), "Quick guide");
}

TEST_F(Sheet, OtherReadsTryADifferentQuestion) {
    QTest::keyClicks(sheet.questionField(), "tell me a joke");
    QTest::keyClick(sheet.questionField(), Qt::Key_Return);
    EXPECT_EQ(text(sheet.topicTitleLabel()), "Try a different question");
    EXPECT_EQ(text(sheet.topicStatusLabel()), "Local search");
}

TEST_F(Sheet, TheFieldKeepsItsFirst320Characters) {
    struct Case {
        QString paste;
        QString kept;
    };
    // One thumb is two code points, the hand and its skin tone, and takes four QChars. The 330
    // copies are 1320 QChars and the 320 kept are 1280, so the limit counts characters as the user
    // sees them. A limit of 320 QChars would keep only 80 thumbs.
    const QString thumb = QString::fromUtf8("👍🏽");
    const Case cases[] = {
        {QString(400, 'a'), QString(320, 'a')},
        {QString(100000, 'b'), QString(320, 'b')},
        {thumb.repeated(330), thumb.repeated(320)},
        {QStringLiteral("crop\x01\x02\x1b"), QStringLiteral("crop\x01\x02\x1b")},
    };
    for (const Case& c : cases) {
        sheet.questionField()->clear();
        // insert() adds the whole text in one edit, as a paste does, so the limit has to cut a
        // long text and not merely refuse further keys. The last case is under the limit and keeps
        // its control characters.
        sheet.questionField()->insert(c.paste);
        EXPECT_EQ(sheet.questionField()->text(), c.kept) << c.paste.size();
        QTest::keyClick(sheet.questionField(), Qt::Key_Return);
        EXPECT_TRUE(sheet.flow().shownTopic());
    }
}

TEST_F(Sheet, ANewTopicStartsAtTheTop) {
    sheet.show();
    sheet.flow().showTopic(HelpTopic::editVideo);
    // The scroll range is only known once the new guide has been laid out, so events run first.
    // Without a range above zero the bar would sit at 0 anyway and the last check would prove
    // nothing.
    QApplication::processEvents();
    QScrollBar* bar = sheet.guideArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    sheet.flow().showTopic(HelpTopic::exportFiles);
    // Read without running events again, so the bar has to be back at the top by the time
    // showTopic returns.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(Sheet, FollowsTheStudioAndNeverEditsIt) {
    // Both values are taken before the first action. Turning on choosing, asking, showing a topic
    // and inserting an overlong text must leave the undo stack's size and the album as they were.
    const auto undo = studio->undoStack().size();
    const Session before = studio->album();
    studio->view().setChoosing(true);
    QTest::keyClicks(sheet.questionField(), "match all photos");
    QTest::keyClick(sheet.questionField(), Qt::Key_Return);
    sheet.flow().showTopic(HelpTopic::twoVersions);
    sheet.questionField()->insert(QString(500, 'x'));
    EXPECT_EQ(studio->undoStack().size(), undo);
    EXPECT_EQ(studio->album(), before);
    EXPECT_EQ(text(sheet.statusLineLabel()), "No shot selected");
}

TEST_F(Sheet, TheStatusLineFollowsTheCurrentShot) {
    Session session;
    Frame raw{Url::fromFilePath("/set/first.ARW")};
    raw.grade.exposure = 0.35;
    raw.grade.look = "Winter";
    // Comes back as a lookStrength of 81: the share is turned into a percentage and rounded, where
    // cutting it off would give 80.
    raw.grade.mix = 0.805;
    Frame clip{Url::fromFilePath("/set/second.MOV")};
    // The clip shows Version B and carries a default grade as its alternate. Its own grade is left
    // at the defaults, hence "+0.00 EV" and no lookStrength further down.
    clip.versionB = true;
    clip.alternate = Grade{};
    session.items.push_back(raw);
    session.items.push_back(Frame{Url::fromFilePath("/set/third.jpg")});
    session.items.push_back(clip);
    session.selected = raw.url;
    studio->replaceSession(session);
    // No event loop runs between replaceSession and this check, so the sheet has to update its
    // line during the call.
    EXPECT_EQ(text(sheet.statusLineLabel()), "RAW photo   ·   Version A   ·   +0.35 EV   ·   3 shots");

    HelpSnapshot snapshot = readHelpSnapshot(*studio);
    EXPECT_EQ(snapshot.shotCount, 3);
    EXPECT_EQ(snapshot.lookStrength, 81);
    EXPECT_FALSE(snapshot.selectedCount);
    EXPECT_FALSE(snapshot.showingB);

    session.selected = clip.url;
    studio->replaceSession(session);
    snapshot = readHelpSnapshot(*studio);
    EXPECT_EQ(snapshot.kind, "Video");
    EXPECT_TRUE(snapshot.showingB);
    EXPECT_TRUE(snapshot.hasAlternate);
    EXPECT_FALSE(snapshot.lookStrength);
    EXPECT_EQ(text(sheet.statusLineLabel()), "Video   ·   Version B   ·   +0.00 EV   ·   3 shots");

    studio->view().setChoosing(true);
    EXPECT_TRUE(readHelpSnapshot(*studio).selectedCount);
    EXPECT_TRUE(text(sheet.statusLineLabel()).endsWith(" selected"));
}

}  // namespace
}  // namespace kelmo
