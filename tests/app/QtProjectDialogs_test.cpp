/*
 * Runs the application's real Qt panels and alerts and answers them from inside. A panel call
 * blocks until its dialog closes, so each test first registers what to do with whenShown and only
 * then makes the call; the callback checks the dialog and accepts, rejects or clicks. The answer
 * comes back as the return value, or as a Cancelled exception for a rejected panel. The dialogs
 * object also remembers a folder between panels, so the order of calls within a test matters.
 */
#include "app/QtProjectDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>

#include "platform/dispatch/Cancellation.h"
#include "ui/TestApplication.h"
#include "support/BoxWriter.h"

namespace kelmo {
namespace {

using test::whenShown;

// A panel test: the dialogs, a scratch folder, and what to do once the file panel is up.
struct QtDialogs : ::testing::Test {
    test::ScratchFolder scratch;
    QtProjectDialogs dialogs;
    // Widgets need a QApplication, so it is there before any test body runs.
    QtDialogs() { test::application(); }
    // The assertion returns from the callback alone, so act never gets a null dialog when some
    // other modal window turns up.
    void whenPanelShown(std::function<void(QFileDialog*)> act) {
        whenShown([act](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(dialog);
            act(dialog);
        });
    }
};

TEST_F(QtDialogs, TheFolderPanelCarriesTheProjectNameRow) {
    whenPanelShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "New Project");
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Create Project");
        auto* field = dialog->findChild<QLineEdit*>("projectName");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(), "Untitled");
        EXPECT_EQ(field->placeholderText(), "Project name");
        EXPECT_EQ(field->accessibleName(), "Project name");
        EXPECT_EQ(field->width(), 280);
        field->setText("Trip");
        dialog->setDirectory(QString::fromStdString(scratch.path()));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const FolderChoice choice = dialogs.chooseProjectFolder(FolderPanel{
        .title = "New Project",
        .message = "Choose where to create a new folder for your project. Photos and videos stay where they are.",
        .prompt = "Create Project",
        .name = "Untitled",
    });
    // The name and the folder come back separately: the folder is the scratch folder itself, not a
    // Trip folder inside it.
    EXPECT_EQ(choice.name, "Trip");
    EXPECT_EQ(choice.folder.path(), scratch.path());
}

TEST_F(QtDialogs, ACancelledPanelThrowsCancelled) {
    whenPanelShown([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_THROW(dialogs.chooseSaveLocation(SavePanel{.title = "Save Project", .suggestedName = "Trip.kelmo",
                                                     .extensions = {"kelmo"}}),
                 Cancelled);
}

TEST_F(QtDialogs, TheSavePanelSuggestsTheNameAndAddsTheExtension) {
    whenPanelShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->defaultSuffix(), "kelmo");
        dialog->setDirectory(QString::fromStdString(scratch.path()));
        // Typed without an extension on purpose: the default suffix turns "Trip copy" into "Trip
        // copy.kelmo", the path checked below.
        dialog->selectFile("Trip copy");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const Url chosen =
        dialogs.chooseSaveLocation(SavePanel{.title = "Save Project", .suggestedName = "Trip copy.kelmo",
                                             .extensions = {"kelmo"}});
    EXPECT_EQ(chosen.path(), scratch.pathOf("Trip copy.kelmo"));
}

TEST_F(QtDialogs, TheAddPanelTakesFoldersAsWellAsFiles) {
    std::filesystem::create_directory(scratch.pathOf("Shoot"));
    whenPanelShown([&](QFileDialog* dialog) {
        // In this mode a stock Qt panel enters a selected folder on accept instead of returning
        // it, so the check on the chosen path below covers behaviour that the mode alone does not
        // give.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(QString::fromStdString(scratch.path()));
        dialog->selectFile("Shoot");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto chosen = dialogs.choose(OpenPanel{.title = "Add photos or clips", .prompt = "Add", .folders = true,
                                                 .multiple = true});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].path(), scratch.pathOf("Shoot"));
}

TEST_F(QtDialogs, TheAddPanelSaysAddForAFolderTooAndOpensWhereTheLastChoiceWas) {
    std::filesystem::create_directories(scratch.pathOf("Trip/Shoot"));
    std::filesystem::create_directories(scratch.pathOf("Trip/More"));
    const QString trip = QString::fromStdString(scratch.pathOf("Trip"));
    const OpenPanel add{.title = "Add photos or clips", .prompt = "Add", .folders = true, .multiple = true};
    const auto acceptButton = [](QFileDialog* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        // The button is looked up by its standard role, Open, because its label is the very thing
        // being tested. Callers must check for null.
        return box ? box->button(QDialogButtonBox::Open) : nullptr;
    };
    whenPanelShown([&](QFileDialog* dialog) {
        dialog->setDirectory(trip);
        dialog->selectFile("Shoot");  // a folder selected
        // Lets the panel handle the new selection first, since the selection can change the
        // button's label and enabled state.
        QApplication::processEvents();
        QPushButton* button = acceptButton(dialog);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "Add");
        EXPECT_TRUE(button->isEnabled());
        button->click();
    });
    const auto chosen = dialogs.choose(add);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].path(), scratch.pathOf("Trip/Shoot")) << "the button adds the folder";

    // The next panel opens in that folder; Return on a folder typed there adds it.
    std::filesystem::create_directories(scratch.pathOf("Elsewhere/More"));
    const QString elsewhere = QString::fromStdString(scratch.pathOf("Elsewhere"));
    whenPanelShown([&](QFileDialog* dialog) {
        // Adding Trip/Shoot makes the panel remember Trip, the folder that holds the choice, so a
        // neighbouring shoot is in view next time.
        EXPECT_EQ(dialog->directory().absolutePath(), trip);
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(field);
        // An absolute path outside the folder on show, so what is remembered afterwards can only
        // come from the typed text.
        field->setText(elsewhere + "/More");
        QApplication::processEvents();
        QPushButton* button = acceptButton(dialog);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), "Add");
        // Return goes to the name field and not to the button, so this covers the keyboard's way
        // to the same result as the click above.
        QTest::keyClick(field, Qt::Key_Return);
    });
    const auto typed = dialogs.choose(add);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].path(), scratch.pathOf("Elsewhere/More"));

    // A folder typed into the project panel: the next panel opens in it, not where the
    // panel was showing.
    std::filesystem::create_directories(scratch.pathOf("Projects"));
    const QString projects = QString::fromStdString(scratch.pathOf("Projects"));
    whenPanelShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->directory().absolutePath(), elsewhere) << "where the typed folder was";
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(field);
        field->setText(projects);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // The project panel remembers the chosen folder itself and not its parent: after Projects is
    // typed the next panel opens in Projects, whereas adding Elsewhere/More left it in Elsewhere.
    dialogs.chooseProjectFolder(FolderPanel{.title = "New Project", .prompt = "Create Project", .name = "Trip"});
    whenPanelShown([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->directory().absolutePath(), projects);
        // The panel must be closed for choose to return, and rejecting it ends the call with
        // Cancelled.
        dialog->reject();
    });
    EXPECT_THROW(dialogs.choose(add), Cancelled);
}

TEST_F(QtDialogs, AlertsAnswerWithTheButtonPressedAndEscapeCancels) {
    // cancelButton and destructiveButton are indexes into buttons, and ask answers with such an
    // index too: 0 is Cancel and 1 is Remove All.
    const Alert alert{
        .message = "Remove all shots from “Trip”?",
        .informative = "You can undo with Ctrl+Z.",
        .buttons = {"Cancel", "Remove All"},
        .cancelButton = 0,
        .destructiveButton = 1,
    };
    whenShown([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "Remove all shots from “Trip”?");
        ASSERT_EQ(box->buttons().size(), 2);
        // Found by label, because a message box arranges its buttons by role and platform and not
        // in the order they were added.
        for (auto* button : box->buttons())
            if (button->text() == "Remove All") {
                EXPECT_EQ(box->buttonRole(button), QMessageBox::DestructiveRole);
                button->click();
            }
    });
    EXPECT_EQ(dialogs.ask(alert), 1u);
    // A hook serves one dialog, so the second ask needs its own. Closing presses no button, and
    // the answer is then the cancel index, 0.
    whenShown([](QWidget* modal) { modal->close(); });  // closing is Escape's answer
    EXPECT_EQ(dialogs.ask(alert), 0u);
}

}  // namespace
}  // namespace kelmo
