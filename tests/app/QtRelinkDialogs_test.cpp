// The relink questions on screen, through the application's dialogs: the folder
// panel takes one existing folder without following links or making folders, the
// review shows its fixed read-only text with the confirm button first, the folder
// alert offers another folder; confirming answers, and cancelling or Escape fails
// with Cancelled.
#include "app/QtProjectDialogs.h"
#include "ui/TestApplication.h"

#include "platform/core/Problem.h"
#include "projects/RelinkTexts.h"
#include "support/BoxWriter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using OriginalRelink::Request;

// QApplication keeps a reference to argc and uses argv for as long as it lives, so both sit at
// namespace scope and outlast each test's application. The name is an array because argv needs
// writable characters.
int argc = 1;
char name[] = "kelmo-relink-dialogs-test";
char* argv[] = {name, nullptr};

using test::whenShown;

// sendEvent delivers at once and does not take ownership, so the event can live on the stack.
void pressEscape(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Gives the first button whose text matches exactly, or null; a label with a mnemonic ampersand
// would not match.
QPushButton* buttonTitled(QWidget* window, const QString& title) {
    for (auto* button : window->findChildren<QPushButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

// Each test runs in an application of its own (key events leave input devices that
// must go before the program's exit).
class QtRelinkDialogs : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the application exists before
    // the dialogs and goes after them.
    QApplication app{argc, argv};
    test::ScratchFolder scratch;
    QtProjectDialogs screen;
    // Holds a pointer to screen, so it has to be declared after it.
    OriginalRelink::Dialogs dialogs = relinkDialogs(&screen);

    // Numbers the files from 1: requestOf(2) asks for /Shoot/IMG_1.jpg and /Shoot/IMG_2.jpg. The
    // tests use these paths for the wording on screen and create no such files.
    Request requestOf(std::size_t count) const {
        Request request{Url::fromFilePath("/Shoot", true), {}};
        for (std::size_t i = 0; i < count; ++i)
            request.originals.push_back(Url::fromFilePath("/Shoot/IMG_" + std::to_string(i + 1) + ".jpg"));
        return request;
    }
};

TEST_F(QtRelinkDialogs, TheFolderPanelTakesOneExistingFolderWithoutLinksOrNewFolders) {
    fs::create_directories(scratch.pathOf("New Shoot"));
    whenShown([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Find Original Photos and Videos");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontResolveSymlinks));
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Check Folder");
        // The message is searched for among all labels of the panel, because its place in the
        // layout is not fixed by the test. The expected text is built from a request of the same
        // size, 200, as the one shown.
        bool named = false;
        for (auto* label : dialog->findChildren<QLabel*>())
            named = named || label->text().toStdString() == *originalsFolderPanel(requestOf(200)).message;
        EXPECT_TRUE(named);
        dialog->setDirectory(QString::fromStdString(scratch.path()));
        // Selects the folder inside the one on show; the answer must be New Shoot and not its
        // parent.
        dialog->selectFile(QString::fromStdString(scratch.pathOf("New Shoot")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(dialogs.askFolder(requestOf(200)).path(), scratch.pathOf("New Shoot"));

    whenShown([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_THROW(dialogs.askFolder(requestOf(1)), Cancelled);
}

TEST_F(QtRelinkDialogs, TheReviewShowsAFixedReadOnlyTextAndConfirmsWithItsFirstButton) {
    const Request request = requestOf(5);
    const Url chosen = Url::fromFilePath("/Disk/Shoot", true);
    // The expected texts come from the same request and folder that are passed to the dialog, so
    // the checks compare the screen with the wording and do not repeat it.
    const RelinkReview review = relinkReview(request, chosen);
    whenShown([&](QWidget* modal) {
        auto* message = modal->findChild<QLabel*>("message");
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), "Relink 5 files?");
        EXPECT_EQ(modal->findChild<QLabel*>("information")->text().toStdString(), review.information);
        auto* details = modal->findChild<QPlainTextEdit*>("details");
        ASSERT_TRUE(details);
        EXPECT_TRUE(details->isReadOnly());
        // The size stays the same however long the list is; longer text scrolls inside it.
        EXPECT_EQ(details->size(), QSize(380, 154));
        EXPECT_EQ(details->accessibleName(), "Folders and matching files");
        EXPECT_EQ(details->toPlainText().toStdString(), review.details);
        // QFontInfo reports the font really in use, which can differ from the one asked for.
        EXPECT_LT(QFontInfo(details->font()).pixelSize(), QFontInfo(QApplication::font()).pixelSize());
        const auto buttons = modal->findChild<QDialogButtonBox*>()->buttons();
        ASSERT_EQ(buttons.size(), 2);
        QPushButton* confirm = buttonTitled(modal, "Relink Originals");
        ASSERT_TRUE(confirm);
        // As the default button it also answers Return.
        EXPECT_TRUE(confirm->isDefault());
        ASSERT_TRUE(buttonTitled(modal, "Cancel"));
        confirm->click();
    });
    // review gives no value: returning normally is the yes, and a no arrives as Cancelled.
    EXPECT_NO_THROW(dialogs.review(request, chosen));

    whenShown([](QWidget* modal) { pressEscape(modal); });
    EXPECT_THROW(dialogs.review(request, chosen), Cancelled);
    whenShown([](QWidget* modal) { buttonTitled(modal, "Cancel")->click(); });
    // Here the chosen folder is the request's own folder, and the Cancel button must still end in
    // Cancelled.
    EXPECT_THROW(dialogs.review(request, Url::fromFilePath("/Shoot", true)), Cancelled);
}

TEST_F(QtRelinkDialogs, TheFolderAlertOffersAnotherFolderAndEscapeCancels) {
    // The alert takes the failure as an exception pointer and shows the problem's own text below
    // its heading.
    const auto error = std::make_exception_ptr(Problem(OriginalRelink::kSameFile));
    whenShown([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Check the folder of originals");
        EXPECT_EQ(box->informativeText().toStdString(), OriginalRelink::kSameFile);
        ASSERT_EQ(box->buttons().size(), 2);
        EXPECT_EQ(box->defaultButton()->text(), "Choose Another Folder");
        EXPECT_EQ(box->escapeButton()->text(), "Cancel");
        box->defaultButton()->click();
    });
    // Returning normally means that another folder is wanted, so a caller can ask for one again;
    // Cancelled ends the relink.
    EXPECT_NO_THROW(dialogs.reportProblem(error));
    whenShown([](QWidget* modal) { pressEscape(modal); });
    EXPECT_THROW(dialogs.reportProblem(error), Cancelled);
}

}  // namespace
}  // namespace kelmo
