/*
 * Drives the export sheet against a test studio and reads back its texts, state and widgets. A
 * fixture turns a list of file names into a session, opens the sheet on the entire set and answers
 * the folder panel from a script, so no real dialog is needed. Changes enter either through the
 * studio, which the open sheet follows, or through the sheet's own setters. Starting an export
 * leads to the scripted panel when there is no usable folder, and the recorded panels show what
 * was asked.
 */
#include "delivery/views/DeliverySheet.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <filesystem>

#include "ui/StudioShell.h"
#include "ui/LensButton.h"
#include "delivery/views/ExportChecklistView.h"
#include "delivery/views/MovieDeliveryOptions.h"
#include "delivery/views/Segmented.h"
#include "delivery/views/SizePicker.h"
#include "support/BoxWriter.h"

namespace kelmo {
namespace {

// The destination panel and its alerts answered from a script.
struct ScriptedDestination final : DestinationDialogs {
    // Requests are kept in order, so a test can count them and read the prompt and message of
    // each.
    std::vector<DestinationPanel> panels;
    std::vector<std::string> alerts;
    // Returned for each request until a test changes it; while empty, the panel ends without a
    // folder.
    std::optional<Url> answer;
    std::optional<Url> chooseFolder(const DestinationPanel& panel) override {
        panels.push_back(panel);
        return answer;
    }
    void alert(const std::string& sentence) override { alerts.push_back(sentence); }
    void rememberWritableFolder(const Url&) override {}
};

// The sheet is declared last and so destroyed first, while the shell, dialog and destination it
// was built with still exist.
struct SheetFixture {
    test::StudioShell shell;
    QDialog dialog;
    std::shared_ptr<ScriptedDestination> destination = std::make_shared<ScriptedDestination>();
    std::unique_ptr<DeliverySheet> sheet;

    // `names` must hold at least one entry, as the first one becomes the selection. The paths
    // under /set are only names; the fixture creates no files there.
    explicit SheetFixture(const std::vector<std::string>& names) {
        Session session;
        for (const std::string& name : names) session.items.push_back(Frame{Url::fromFilePath("/set/" + name)});
        session.selected = session.items[0].url;
        shell.studio().replaceSession(std::move(session));
        shell.studio().setHomeRequested(false);
        // Scope and presentation are set before the sheet is built, so it starts with the entire
        // set.
        shell.studio().view().setScope(ExportScope::entireSet);
        shell.studio().view().setPresentExport(true);
        sheet = std::make_unique<DeliverySheet>(shell.studio(), dialog, destination);
    }
};

TEST(DeliverySheet, ShowsTheCountsAndAWarningForNoFolder) {
    SheetFixture f({"a.jpg", "b.jpg", "c.CR3", "d.mov", "e.mp4"});
    EXPECT_EQ(f.sheet->width(), DeliverySheet::kWidth);
    EXPECT_EQ(f.sheet->title()->text(), "Export 5 files");
    // Without a folder the main button asks for one; once a folder is chosen it reads Export.
    EXPECT_EQ(f.sheet->mainButton()->text(), "Choose folder\u2026");
    EXPECT_EQ(f.sheet->destinationButton()->text(), "Choose\u2026");
    EXPECT_EQ(f.sheet->scopePicker()->labels(), (QStringList{"Current", "Entire set"}));
    EXPECT_EQ(f.sheet->scopePicker()->current(), 1);
}

TEST(DeliverySheet, AScopeChangeBringsEveryFileBack) {
    SheetFixture f({"a.jpg", "b.jpg", "c.mov"});
    // Leaves out the movie, so two of the three files remain.
    f.sheet->applyChoice(ExportChecklist::Choice::photosOnly);
    EXPECT_EQ(f.sheet->title()->text(), "Export 2 of 3");
    // Going to the current file and back ends on the same scope as before, so the full count can
    // only come from the exclusions having been dropped.
    f.shell.studio().view().setScope(ExportScope::current);
    f.shell.studio().view().setScope(ExportScope::entireSet);
    EXPECT_TRUE(f.sheet->state().checklist.excluded.empty());
    EXPECT_EQ(f.sheet->title()->text(), "Export 3 files");
}

// The open sheet follows every change of the studio: a shot edited, the scope
// switched, unreadable files, a new document, each shown on the redraw it causes.
TEST(DeliverySheet, FollowsTheStudioWhileOpen) {
    SheetFixture f({"a.jpg", "b.jpg", "c.mov"});
    Studio& studio = f.shell.studio();
    // Asks the view for its model on each call, so the count holds even if the model is replaced.
    const auto rows = [&] { return f.sheet->checklist()->model()->rowCount(); };

    // The shot is changed in a copy and put back through the studio, since that is the change the
    // sheet has to notice. One of three shots on version B gives 2 A and 1 B.
    Frame edited = studio.album().items[1];
    edited.versionB = true;
    studio.replaceShot(1, edited);
    EXPECT_EQ(f.sheet->view().activeVersions, "2 A  ·  1 B");
    EXPECT_TRUE(f.sheet->scopeFiles()[1].showsVersionB());

    studio.setFailures({{studio.album().items[0].url, "unreadable"}});
    EXPECT_EQ(f.sheet->view().unavailable, 1u);
    EXPECT_EQ(f.sheet->notice()->text(), "1 unavailable. Reopen with Add or continue for a file report.");

    // Only c.mov is flagged, so the picks scope shrinks the title, the subtitle and the checklist
    // to that single file.
    studio.setShotFlag(ShotFlag::pick, studio.album().items[2].url);
    studio.view().setScope(ExportScope::picks);
    EXPECT_EQ(f.sheet->title()->text(), "Export 1 file");
    EXPECT_EQ(f.sheet->view().subtitle, "c.mov");
    EXPECT_EQ(rows(), 1);

    studio.view().setScope(ExportScope::entireSet);
    // Starts from a copy of the current album, so the earlier files stay and one is added. Its
    // upper-case extension must still count as a video, giving two photos and two videos.
    Session bigger = studio.album();
    bigger.items.push_back(Frame{Url::fromFilePath("/set/d.MP4")});
    studio.replaceSession(std::move(bigger));
    EXPECT_EQ(f.sheet->title()->text(), "Export 4 files");
    EXPECT_EQ(f.sheet->view().subtitle, "2 photos  ·  2 videos");
    EXPECT_EQ(rows(), 4);
}

TEST(DeliverySheet, ThePhotoFormatIsKeptInTheDefaults) {
    SheetFixture f({"a.jpg", "b.jpg"});
    f.sheet->setPhotoFormat(StillFormat::tiff16);
    // The format is stored as its visible label, so changing that label would also change what a
    // later sheet looks up.
    EXPECT_EQ(f.shell.defaults.string(kLastFormatKey), std::optional<std::string>("16-bit TIFF"));
    QDialog again;
    DeliverySheet next(f.shell.studio(), again, f.destination);
    EXPECT_EQ(next.formatPicker()->currentText(), "16-bit TIFF");
    EXPECT_EQ(next.state().photoSize, initialPhotoSize());
}

TEST(DeliverySheet, ACustomEdgeShowsItsFieldAndItsNotice) {
    SheetFixture f({"a.mov", "b.mp4"});
    MovieDeliverySettings movie;
    movie.format = MovieDeliveryFormat::mp4;
    // The edge is kept as typed text; 2000 lies above the limit of 1,920, so the notice appears
    // and the export is blocked.
    movie.mp4Size = {SizeChoice::kCustom, "2000"};
    f.sheet->setMovie(movie);
    EXPECT_EQ(f.sheet->notice()->text(), "Enter a video long edge from 128 to 1,920 px.");
    EXPECT_FALSE(f.sheet->mainButton()->isEnabled());
    SizePicker& picker = *f.sheet->movieOptions()->sizePicker();
    // The dialog is never shown here, so isVisible would be false for any field; isHidden tells
    // whether the field itself was hidden.
    EXPECT_FALSE(picker.field()->isHidden());
    EXPECT_EQ(picker.picker()->width(), SizePicker::kCustomPickerWidth);
    EXPECT_EQ(picker.field()->width(), SizePicker::kFieldWidth);
    EXPECT_EQ(picker.field()->toolTip(), "128 to 1,920 pixels");
    // Share MP4 offers no full size.
    EXPECT_EQ(picker.picker()->findText("Full size"), -1);
}

TEST(DeliverySheet, ADeletedFolderAsksAgainAndKeepsTheChoices) {
    SheetFixture f({"a.jpg", "b.jpg", "c.jpg"});
    // Held by pointer so that the folder can be deleted in the middle of the test while its Url
    // stays in use.
    auto folder = std::make_unique<test::ScratchFolder>();
    const Url picked = Url::fromFilePath(folder->path());
    f.destination->answer = picked;
    f.sheet->chooseDestination();
    ASSERT_EQ(f.destination->panels.size(), 1u);
    EXPECT_EQ(f.destination->panels[0].prompt, "Choose");
    EXPECT_EQ(f.sheet->mainButton()->text(), "Export");
    EXPECT_EQ(f.sheet->destinationButton()->text(), "Change\u2026");
    // Excludes all files and then takes them back, so there is something to export when the start
    // comes.
    f.sheet->applyChoice(ExportChecklist::Choice::none);
    f.sheet->applyChoice(ExportChecklist::Choice::all);
    f.sheet->setPhotoFormat(StillFormat::tiff16);

    folder.reset();  // the folder goes before Export
    // With no answer the second panel ends without a new folder, so the start must stop there: the
    // sheet stays open, the old folder and the format are kept, and no work begins.
    f.destination->answer.reset();
    f.sheet->startExport();
    ASSERT_EQ(f.destination->panels.size(), 2u);
    EXPECT_EQ(f.destination->panels[1].prompt, "Export here");
    EXPECT_EQ(f.destination->panels[1].message, kUnwritableFolderMessage);
    EXPECT_TRUE(f.shell.studio().view().presentExport());
    EXPECT_EQ(f.sheet->state().destination->chosenFolder, picked);
    EXPECT_EQ(f.sheet->state().lastFormat, StillFormat::tiff16);
    EXPECT_FALSE(f.shell.studio().busy());
}

TEST(DeliverySheet, ReturnPressesTheMainButton) {
    SheetFixture f({"a.jpg", "b.jpg"});
    f.shell.studio().view().setScope(ExportScope::current);
    // The scripted answer is empty, so this press records one panel and goes no further.
    QTest::keyClick(f.sheet.get(), Qt::Key_Return);
    // No folder yet: the start asks for one with the panel's export form.
    ASSERT_EQ(f.destination->panels.size(), 1u);
    EXPECT_EQ(f.destination->panels[0].prompt, "Export here");
    EXPECT_EQ(f.destination->panels[0].message, kChooseFolderMessage);
    // While files are being chosen, Return only goes back to the settings; the panel count staying
    // at one shows that no export was started.
    f.sheet->setChoosingFiles(true);
    QTest::keyClick(f.sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(f.sheet->state().choosingFiles);
    EXPECT_EQ(f.destination->panels.size(), 1u);
}

TEST(DeliverySheet, TheChecklistAsksThumbnailsOnlyForPaintedRows) {
    std::vector<std::string> names;
    // Every fifth name is a movie, so the long list mixes both kinds: 4,000 movies and 16,000
    // photos.
    for (int i = 0; i < 20'000; ++i) names.push_back("IMG_" + std::to_string(i) + (i % 5 == 0 ? ".MOV" : ".jpg"));
    SheetFixture f(names);
    f.sheet->setChoosingFiles(true);
    // Rows are painted only once the dialog is shown, and the thumbnail requests depend on that.
    f.dialog.show();
    ASSERT_TRUE(test::waitFor([&] { return f.sheet->checklist()->checklist()->asked() > 0; }));
    // Gives late requests time to arrive, so that the limit is checked against a settled count and
    // not just the first request.
    QTest::qWait(50);
    const std::size_t asked = f.sheet->checklist()->checklist()->asked();
    // The division counts the whole rows that fit; the two extra allow for rows partly visible at
    // the top and bottom. Asking for all 20,000 files would far exceed this.
    EXPECT_LE(asked, std::size_t(ExportChecklistView::kHeight / ExportChecklistView::kRowHeight + 2));
    EXPECT_EQ(f.sheet->checklist()->height(), ExportChecklistView::kHeight);
    EXPECT_EQ(f.sheet->mainButton()->text(), "Review settings");
}

}  // namespace
}  // namespace kelmo
