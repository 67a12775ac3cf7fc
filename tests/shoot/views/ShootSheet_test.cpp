#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/LensButton.h"
#include "assist/views/GradeControl.h"
#include "assist/views/GradeWipe.h"
#include "platform/core/Problem.h"
#include "shoot/views/ShootSheet.h"
#include "shoot/views/ShootStrip.h"

namespace kelmo {
namespace {

using namespace shoot;

// A shoot of grey shots whose measuring, reading and rendering are quick fakes; the
// sheet under test is the real widget over the real studio.
struct SheetFixture : test::Shell {
    QDialog dialog;
    ShootSheet* sheet = nullptr;
    std::shared_ptr<std::optional<std::string>> refusal = std::make_shared<std::optional<std::string>>();

    explicit SheetFixture(std::size_t count = 4) {
        openSet(count);
        EXPECT_TRUE(previewed());
    }

    static ShootWork work(std::optional<std::string> failingName = std::nullopt) {
        ShootWork w;
        w.prepare = [](const std::vector<Frame>& frames, bool, const CancellationToken&) {
            return CameraInput::Prepared{frames, {}};
        };
        w.analyze = [](const std::vector<Frame>& frames, const Url& reference, const Engine::CubeLibrary&,
                       const ShootProgress& progress, const CancellationToken&) {
            ShootGrade g;
            g.reference = reference;
            int done = 0;
            for (const Frame& f : frames) {
                ShotResult r;
                r.url = f.url;
                r.shot = Shot{};
                r.shot->grade = f.grade;
                r.shot->analysis.grade = f.grade;
                r.shot->analyses = {r.shot->analysis};
                // Each shot a stop darker than the one before, so matching moves every
                // shot but the reference.
                r.shot->exposure = -1.0 * done;
                g.add(r);
                progress(++done, int(frames.size()));
            }
            return g;
        };
        w.parse = [](const std::string&, bool, Clock::Duration, const CancellationToken&) { return LookPromptResult{}; };
        w.render = [failingName](const Frame& f, const Grade&, const Engine::CubeLibrary&, const CancellationToken&) {
            if (failingName && f.url.lastPathComponent() == *failingName) throw Problem("The file is missing.");
            const pixel::Image grey = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 64, 48});
            return std::pair(grey, grey);
        };
        return w;
    }

    ShootSheet& open(std::optional<std::string> failingName = std::nullopt) {
        sheet = new ShootSheet(studio(), dialog, work(failingName), &dialog);
        return *sheet;
    }
    bool ready() {
        return main.runUntil([&] { return sheet->model().canSave(); });
    }
};

TEST(ShootSheet, MeasuresThenOffersTheSave) {
    SheetFixture f;
    ShootSheet& s = f.open();
    EXPECT_EQ(f.dialog.minimumSize(), QSize(855, 610));
    EXPECT_TRUE(s.prompt()->hasFocus() || s.model().promptFocused());
    EXPECT_EQ(s.statusSlot()->text(), "Analyzing 0 of 4\u2026");
    ASSERT_TRUE(f.ready());
    EXPECT_EQ(s.saveButton()->text(), "Save 4 to B");
    EXPECT_TRUE(s.saveButton()->isEnabled());
    EXPECT_EQ(s.saveStatus()->text(), "Version A stays intact. Undo the whole edit with Ctrl+Z.");
    EXPECT_EQ(s.strip()->model()->rowCount(), 4);
    EXPECT_EQ(s.workStack()->currentIndex(), 0);
    EXPECT_EQ(s.wipe()->position(), 0.45);
}

TEST(ShootSheet, StrengthZeroShowsSaveZeroDisabled) {
    SheetFixture f;
    ShootSheet& s = f.open();
    ASSERT_TRUE(f.ready());
    s.model().setStrength(0);
    s.model().recomputeProposals();
    s.refresh();
    EXPECT_EQ(s.saveButton()->text(), "Save 0 to B");
    EXPECT_FALSE(s.saveButton()->isEnabled());
    EXPECT_TRUE(s.saveButton()->isVisibleTo(&f.dialog));
}

TEST(ShootSheet, ArrowsStepUnlessThePromptHasFocus) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    const auto first = s.model().focusURL();
    s.prompt()->setFocus();
    QApplication::processEvents();
    if (s.prompt()->hasFocus()) {
        QTest::keyClick(s.prompt(), Qt::Key_Right);
        EXPECT_EQ(s.model().focusURL(), first);
    }
    s.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&s, Qt::Key_Right);
    EXPECT_NE(s.model().focusURL(), first);
    QTest::keyClick(&s, Qt::Key_Left);
    EXPECT_EQ(s.model().focusURL(), first);
}

TEST(ShootSheet, AChangedDocumentShowsThePlaceholder) {
    SheetFixture f;
    ShootSheet& s = f.open();
    ASSERT_TRUE(f.ready());
    Session session;
    for (std::size_t i = 0; i + 1 < f.studio().album().items.size(); ++i)
        session.items.push_back(f.studio().album().items[i]);
    session.selected = session.items[0].url;
    f.studio().replaceSession(std::move(session));
    s.refresh();
    EXPECT_EQ(s.workStack()->currentIndex(), 1);
    EXPECT_FALSE(s.saveButton()->isEnabled());
}

TEST(ShootSheet, ClickingATileFocusesItAndTheIncludeButtonSkipsIt) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    ShootStripView* strip = s.strip();
    const QModelIndex second = strip->model()->index(1, 0);
    const QRect tile = strip->visualRect(second);
    ASSERT_FALSE(tile.isEmpty());
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, tile.center() + QPoint(-20, 10));
    EXPECT_EQ(s.model().focusURL(), f.studio().album().items[1].url);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    EXPECT_TRUE(s.model().skipped().count(f.studio().album().items[1].url));
    EXPECT_EQ(s.model().focusURL(), f.studio().album().items[1].url) << "the include button is not a tile click";
    EXPECT_EQ(s.saveButton()->text(), "Save 3 to B");
}

TEST(ShootSheet, AShotThatCannotBeShownIsSkippedWithTryAgain) {
    SheetFixture f;
    ShootSheet& s = f.open("IMG_1.jpg");
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    s.model().move(+1);
    ASSERT_TRUE(f.main.runUntil([&] { return s.model().problem(f.studio().album().items[1].url).has_value(); }));
    s.refresh();
    bool notice = false;
    for (QLabel* label : s.findChildren<QLabel*>())
        notice = notice || (label->isVisible() && label->text() == "The file is missing.");
    EXPECT_TRUE(notice);
    bool tryAgain = false;
    for (LensButton* b : s.findChildren<LensButton*>()) tryAgain = tryAgain || (b->isVisible() && b->text() == "Try again");
    EXPECT_TRUE(tryAgain);
    EXPECT_EQ(s.saveStatus()->text(), "1 unavailable · skipped");
    // The problem tile has no include button: a click there focuses, it does not toggle.
    const QRect tile = s.strip()->visualRect(s.strip()->model()->index(1, 0));
    QTest::mouseClick(s.strip()->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    EXPECT_FALSE(s.model().skipped().count(f.studio().album().items[1].url));
}

TEST(ShootSheet, GradeControlPressesInWholePercents) {
    test::application();
    GradeControl c("Strength", "Blend each proposed grade into its starting edit.");
    c.resize(220, c.sizeHint().height());
    std::vector<double> seen;
    QObject::connect(&c, &GradeControl::valueChanged, [&](double v) { seen.push_back(v); });
    const int y = c.trackRect().center().y();
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(115, y));
    EXPECT_DOUBLE_EQ(c.value(), 0.53);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(219, y));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    c.setEnabled(false);
    QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(3, y));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(gradePercentText(0.8, QLocale(QLocale::English)), "80%");
}

}  // namespace
}  // namespace kelmo
