/*
 * Runs the export receipt on hand-built delivery results and checks what it shows and hands on.
 * Each test fills a DeliveryResult, wraps it in a ReceiptFixture and reads the receipt's widgets;
 * some then click a button. The fixture's two callbacks count retries and record file lists, so
 * the outcome of a click is read from the fixture rather than from the desktop. Tests that need
 * real files write them to a scratch folder first.
 */
#include "delivery/views/Receipt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "delivery/SharedExport.h"
#include "delivery/views/ExportShareButton.h"
#include "support/BoxWriter.h"

namespace kelmo {
namespace {

// Member order matters here. The application must exist before the dialog, the first widget, is
// constructed. The receipt comes last, so it is destroyed first, while the dialog it refers to and
// the counters its callbacks write to are still alive. Those callbacks capture this, so a fixture
// has to stay where it was built.
struct ReceiptFixture {
    struct App {
        App() { test::application(); }
    } app;
    QDialog dialog;
    std::vector<std::vector<Url>> revealed;
    int retries = 0;
    std::unique_ptr<Receipt> receipt;

    explicit ReceiptFixture(const DeliveryResult& result) {
        receipt = std::make_unique<Receipt>(
            result, dialog, [this] { ++retries; }, [this](const std::vector<Url>& files) { revealed.push_back(files); });
    }
};

TEST(Receipt, AFailedRunOffersTheRetryAndTheMessages) {
    test::ScratchFolder folder;
    DeliveryResult result;
    result.folder = Url::fromFilePath(folder.path());
    // The numbers fit together: 3 saved and 2 failed make 5, which gives both the title and the
    // counts below.
    result.total = 5;
    for (int i = 0; i < 3; ++i) result.saved.push_back(folder.write("out" + std::to_string(i) + ".jpg", std::string_view("x")));
    result.failed = {Frame{Url::fromFilePath("/in/a.jpg")}, Frame{Url::fromFilePath("/in/b.jpg")}};
    result.messages = {"a.jpg \u2014 bad", "b.jpg \u2014 bad"};
    ReceiptFixture f(result);
    EXPECT_EQ(f.receipt->width(), Receipt::kWidth);
    EXPECT_EQ(f.receipt->title()->text(), "Exported 3 of 5 files");
    // The optional widgets are null when they don't apply, so each is asserted before use; a plain
    // EXPECT would go on to dereference null.
    ASSERT_NE(f.receipt->summary(), nullptr);
    EXPECT_EQ(f.receipt->summary()->text(), "3 saved  \u00b7  2 failed");
    ASSERT_NE(f.receipt->messages(), nullptr);
    EXPECT_TRUE(f.receipt->messages()->isReadOnly());
    EXPECT_LE(f.receipt->messages()->height(), Receipt::kMessagesHeight);
    ASSERT_NE(f.receipt->retryButton(), nullptr);
    EXPECT_EQ(f.receipt->retryButton()->text(), "Retry failed");
    EXPECT_EQ(f.receipt->retryButton()->toolTip(), kRetryHelp);
    EXPECT_FALSE(f.receipt->doneButton()->prominent());
    EXPECT_EQ(f.receipt->doneButton()->controlSize(), ControlSize::regular);
    // The row reads as one: every button beside Done is the same glass capsule at its size.
    ASSERT_NE(f.receipt->showInFiles(), nullptr);
    for (LensButton* button : {f.receipt->showInFiles(), f.receipt->retryButton()}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_TRUE(button->framed());
        EXPECT_FALSE(button->prominent());
        EXPECT_EQ(button->controlSize(), f.receipt->doneButton()->controlSize());
    }
    // No events are processed between the click and the check, so the retry callback has to run
    // within click() itself.
    f.receipt->retryButton()->click();
    EXPECT_EQ(f.retries, 1);
}

TEST(Receipt, TheMessagesAreaGrowsWithItsTextUpToItsLimit) {
    test::ScratchFolder folder;
    const std::string raw = " \u2014 This RAW could not be prepared. Use Add to reopen it, then export again.";
    struct Case {
        const char* name;
        int files;
        std::string prefix;
        // Whether the text is expected to outgrow the area's height limit.
        bool scrolls;
    };
    const Case cases[] = {
        {"one failed file with a long name", 1, "Lake at dawn, second morning of the hike, wide - ", false},
        {"three", 3, "", false},
        {"thirty", 30, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryResult result;
        result.folder = Url::fromFilePath(folder.path());
        result.total = c.files;
        for (int i = 0; i < c.files; ++i) {
            // Numbering from 1000 keeps each number at four digits, so the messages within a case
            // are equally long.
            const std::string name = c.prefix + "IMG_" + std::to_string(1000 + i) + ".RW2";
            result.failed.push_back(Frame{Url::fromFilePath("/in/" + name)});
            result.messages.push_back(name + raw);
        }
        ReceiptFixture f(result);
        f.dialog.show();
        // Wrapping and height depend on the real width and font, so the window has to be exposed
        // and its pending layout events handled before anything is measured.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.dialog));
        QApplication::processEvents();
        QTextEdit* messages = f.receipt->messages();
        ASSERT_NE(messages, nullptr);
        EXPECT_LE(messages->height(), Receipt::kMessagesHeight);
        if (c.scrolls) {
            EXPECT_EQ(messages->height(), Receipt::kMessagesHeight);
            // A scroll bar maximum above 0 means that some text lies outside the visible area; 0
            // means that all of it fits.
            EXPECT_GT(messages->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_EQ(messages->verticalScrollBar()->maximum(), 0) << "the whole text shows";
            // The single-file case gives this check its weight: with one message, a height beyond
            // two lines points to wrapping.
            EXPECT_GT(messages->height(), 2 * messages->fontMetrics().lineSpacing()) << "its lines wrap";
        }
    }
}

TEST(Receipt, ACleanRunHasNoCountsAndLargeControls) {
    test::ScratchFolder folder;
    DeliveryResult result;
    result.folder = Url::fromFilePath(folder.path());
    result.total = 1;
    result.saved = {folder.write("out.jpg", std::string_view("x"))};
    ReceiptFixture f(result);
    EXPECT_EQ(f.receipt->title()->text(), "Exported 1 of 1 file");
    // With no failures the summary and the retry button are not created at all, so the test looks
    // for null rather than for hidden widgets.
    EXPECT_EQ(f.receipt->summary(), nullptr);
    EXPECT_EQ(f.receipt->retryButton(), nullptr);
    EXPECT_EQ(f.receipt->doneButton()->controlSize(), ControlSize::large);
    EXPECT_EQ(f.receipt->shareButton()->toolTip(), "Share the exported file");
}

TEST(Receipt, NothingSavedOffersNeitherShareNorShowInFiles) {
    DeliveryResult result;
    // The total need not equal saved plus failed: here one of the 2 files is in neither list, and
    // the title still reports a failure because nothing was saved.
    result.total = 2;
    result.failed = {Frame{Url::fromFilePath("/in/a.jpg")}};
    ReceiptFixture f(result);
    EXPECT_EQ(f.receipt->title()->text(), "Export failed");
    // The two buttons are absent in different ways: the share button exists but is hidden, while
    // the other is null. Code that uses them has to check accordingly.
    EXPECT_TRUE(f.receipt->shareButton()->isHidden());
    EXPECT_EQ(f.receipt->showInFiles(), nullptr);
}

TEST(Receipt, ShowInFilesHandsOnEveryFileAndCloses) {
    DeliveryResult result;
    result.total = 150;
    // These paths are never written by the test. All 150 still have to arrive, so this button
    // passes the saved list on without the file check that sharing makes.
    for (int i = 0; i < 150; ++i) result.saved.push_back(Url::fromFilePath("/out/" + std::to_string(i) + ".jpg"));
    ReceiptFixture f(result);
    // Opening the dialog first gives the last check its meaning, since a dialog that was never
    // shown is not visible either.
    f.dialog.open();
    ASSERT_NE(f.receipt->showInFiles(), nullptr);
    EXPECT_EQ(f.receipt->showInFiles()->text(), "Show in Files");
    f.receipt->showInFiles()->click();
    ASSERT_EQ(f.revealed.size(), 1u);
    EXPECT_EQ(f.revealed[0].size(), 150u);  // Show in Files itself selects the first 100
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(Receipt, ShareHandsOnOnlyFilesThatAreStillTheExport) {
    test::ScratchFolder folder;
    const Url good = folder.write("good.mp4", std::string_view("movie"));
    const Url empty = folder.write("empty.jpg", std::string_view(""));
    DeliveryResult result;
    result.total = 3;
    // One file of each kind: empty, intact, and a path at which nothing was written. Only the
    // intact one may be handed on.
    result.saved = {empty, good, Url::fromFilePath(folder.pathOf("moved.tif"))};
    ReceiptFixture f(result);
    EXPECT_EQ(f.receipt->shareButton()->text(), "Share");
    // The tooltip counts all 3 saved files, although the click below hands on 1.
    EXPECT_EQ(f.receipt->shareButton()->toolTip(), "Share all 3 exported files");
    f.receipt->shareButton()->click();
    // Shared files arrive through the same callback as revealed ones, which is why the test reads
    // them from revealed.
    ASSERT_EQ(f.revealed.size(), 1u);
    EXPECT_EQ(f.revealed[0], std::vector<Url>{good});
}

TEST(Receipt, ShareOfNothingLeftTellsTheUser) {
    test::ScratchFolder folder;
    DeliveryResult result;
    result.total = 1;
    result.saved = {folder.write("empty.jpg", std::string_view(""))};
    ReceiptFixture f(result);
    f.dialog.show();
    f.receipt->shareButton()->click();
    EXPECT_TRUE(f.revealed.empty());
    // The box is found by its object name among the dialog's descendants. Reaching this line at
    // all shows that the click did not wait for an answer, so the box must not block.
    auto* box = f.dialog.findChild<QMessageBox*>("shareRefused");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), kExportGoneMessage);
    box->close();
}

}  // namespace
}  // namespace kelmo
