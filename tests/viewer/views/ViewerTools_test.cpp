/*
 * Drives the viewer's tool row through its widgets and checks what they show, what they tell
 * accessibility and what a click changes in the studio. The ViewerTools tests start from the Tools
 * fixture, then change the studio or click a tool and read the widgets back. The one that measures
 * widths processes events first, because the layout settles only then. The HistogramView test
 * needs no studio: it checks the outline point by point and then the painted pixels.
 */
#include "viewer/views/ViewerTools.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "ui/StudioShell.h"
#include "viewer/views/HistogramView.h"

namespace kelmo {
namespace {

// The row is built only once the set is open and previewed, so it starts from a studio that has a
// current frame. As a member, tools is destroyed before the StudioShell base that owns the studio
// it was given.
struct Tools : test::StudioShell {
    std::unique_ptr<ViewerTools> tools;
    Tools() {
        openSet(2);
        EXPECT_TRUE(previewed());
        tools = std::make_unique<ViewerTools>(studio());
        tools->show();
    }
    // The histogram is a straight ramp: bin i holds i / 95, so the first bin is 0 and the last is
    // exactly 1. The two arguments are percentages, shown as such by the clipping toggle.
    ExposureAnalysis analysis(double black, double white) {
        ExposureAnalysis a;
        a.nearBlack = black;
        a.nearWhite = white;
        for (int i = 0; i < ExposureAnalysis::kBins; ++i) a.histogram[i] = double(i) / (ExposureAnalysis::kBins - 1);
        return a;
    }
};

TEST(ViewerTools, TheClippingFiguresTakeTheArrowFormWhenTheRowIsNarrow) {
    Tools f;
    // 0.05 is above zero but below the smallest figure shown, so it reads <0.1%, and 12.34 is
    // rounded to 12.3%. A true zero reads 0.0%, as the next test checks.
    f.studio().setAnalysis(f.analysis(0.05, 12.34));
    f.studio().view().setShowClipping(true);
    QApplication::processEvents();  // the row's layout learns the figures' width
    ClippingToggle* toggle = f.tools->clippingToggle();
    ASSERT_TRUE(toggle->showsFigures());
    EXPECT_EQ(toggle->accessibleValue(), "Near black <0.1%, near white 12.3%");
    // Given its ideal width the worded figures show.
    f.tools->resize(f.tools->sizeHint());
    QApplication::processEvents();
    EXPECT_EQ(toggle->width(), toggle->sizeHint().width());
    EXPECT_TRUE(toggle->showsWords());
    // Squeezed, the row gives it less and the arrows show.
    f.tools->resize(f.tools->minimumSizeHint());
    QApplication::processEvents();
    EXPECT_LT(toggle->width(), toggle->sizeHint().width());
    EXPECT_FALSE(toggle->showsWords());
    EXPECT_GE(toggle->width(), toggle->minimumSizeHint().width());
}

TEST(ViewerTools, WithoutAnAnalysisTheToggleIsItsSymbolAndSaysOnOrOff) {
    Tools f;
    f.studio().setAnalysis(std::nullopt);
    ClippingToggle* toggle = f.tools->clippingToggle();
    EXPECT_TRUE(f.tools->histogram()->isHidden());
    EXPECT_EQ(toggle->accessibleValue(), "Off");
    toggle->click();
    EXPECT_TRUE(f.studio().view().showClipping());
    EXPECT_EQ(toggle->accessibleValue(), "On");
    EXPECT_FALSE(toggle->showsFigures());
    EXPECT_EQ(toggle->sizeHint(), QSize(23, 24));
    EXPECT_EQ(toggle->accessibleName(), "Clipping warnings");
    // Clipping is still on from the click above, so the arrival of an analysis alone turns the
    // value from On into figures.
    f.studio().setAnalysis(f.analysis(0, 0.1));
    EXPECT_FALSE(f.tools->histogram()->isHidden());
    EXPECT_EQ(toggle->accessibleValue(), "Near black 0.0%, near white 0.1%");
    EXPECT_EQ(f.tools->histogram()->values()[95], 1);
}

TEST(ViewerTools, WhilePlayingOnlyTheVersionSwitchRemains) {
    Tools f;
    // Without an analysis the histogram would be hidden anyway, and the checks during and after
    // playing would say nothing about playing.
    f.studio().setAnalysis(f.analysis(1, 1));
    EXPECT_FALSE(f.tools->capsule()->isHidden());
    f.studio().view().setPlaying(true);
    EXPECT_FALSE(f.tools->versionSwitch()->isHidden());
    EXPECT_TRUE(f.tools->capsule()->isHidden());
    EXPECT_TRUE(f.tools->histogram()->isHidden());
    f.studio().view().setPlaying(false);
    EXPECT_FALSE(f.tools->capsule()->isHidden());
    EXPECT_FALSE(f.tools->histogram()->isHidden());
}

TEST(ViewerTools, TheVersionSwitchShowsAndMakesVersionB) {
    Tools f;
    VersionButton* a = f.tools->versionButton(false);
    VersionButton* b = f.tools->versionButton(true);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(b->toolTip(), "Make a second version from A");
    EXPECT_EQ(b->accessibleName(), "Version B");
    // The first click on B creates it from A and says so in the message. From then on B exists, so
    // its tooltip offers a switch instead of a copy.
    b->click();
    EXPECT_TRUE(f.studio().currentFrame()->showsVersionB());
    EXPECT_EQ(f.studio().message(), "Copied A to B · Edits now stay separate");
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    a->click();
    EXPECT_FALSE(f.studio().currentFrame()->showsVersionB());
    EXPECT_EQ(b->toolTip(), "Switch to version B");
    EXPECT_EQ(a->toolTip(), "Switch to version A");
    // A click on the version shown changes nothing.
    a->click();
    EXPECT_TRUE(a->isChecked());
}

TEST(ViewerTools, ThePickerTurnsTheDividerOffAndLeavesItOff) {
    Tools f;
    ViewState& view = f.studio().view();
    view.setComparing(true);
    f.tools->picker()->click();
    EXPECT_TRUE(view.picking());
    EXPECT_FALSE(view.comparing());
    EXPECT_TRUE(f.tools->picker()->isChecked());
    f.tools->picker()->click();
    EXPECT_FALSE(view.picking());
    EXPECT_FALSE(view.comparing());
    EXPECT_EQ(f.tools->picker()->accessibleName(), "White balance picker");
    EXPECT_EQ(f.tools->picker()->toolTip(), "Sample white balance from neutral gray  W");
}

TEST(ViewerTools, ACroppedStillShowsItsCropSizeAndTheExtension) {
    Tools f;
    EXPECT_FALSE(f.tools->stillInfo()->isHidden());
    EXPECT_EQ(f.tools->sizeLabel()->text(), "3000 × 2000");
    EXPECT_EQ(f.tools->extensionLabel()->text(), "JPG");
    Grade cropped = f.studio().currentFrame()->grade;
    // The largest square inside 3000 × 2000 is 2000 × 2000, and a zoom of 2 halves each side,
    // which gives the 1000 × 1000 expected below.
    Framing crop;
    crop.aspect = 1;
    crop.zoom = 2;
    cropped.crop = crop;
    f.studio().applyGrade(cropped);
    EXPECT_EQ(f.tools->sizeLabel()->text(), "1000 × 1000");
}

TEST(ViewerTools, DisabledWhileTheShotIsRead) {
    Tools f;
    f.studio().setLoading(true);
    EXPECT_FALSE(f.tools->versionSwitch()->isEnabled());
    EXPECT_FALSE(f.tools->capsule()->isEnabled());
    f.studio().setLoading(false);
    EXPECT_TRUE(f.tools->versionSwitch()->isEnabled());
    EXPECT_TRUE(f.tools->capsule()->isEnabled());
}

TEST(HistogramView, TheOutlineRunsThroughEveryBinAcrossTheWidth) {
    test::application();
    std::array<double, ExposureAnalysis::kBins> values{};
    values[0] = 1;
    values[95] = 0.5;
    values[48] = 0.25;
    // Bin i is path element i + 1, at x = i × 100 / 95 and y = (1 − value) × 21, since y grows
    // downwards. Bin 48 with 0.25 is thus element 49 at y = 15.75.
    const QPainterPath path = histogramPath(values, QSizeF(100, 21));
    ASSERT_EQ(path.elementCount(), 1 + 96 + 1 + 1);  // start, the bins, the corner, the close
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0, 21));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(0, 0));
    EXPECT_NEAR(path.elementAt(49).x, 48 * 100.0 / 95, 1e-9);
    EXPECT_NEAR(path.elementAt(49).y, 0.75 * 21, 1e-9);
    EXPECT_EQ(QPointF(path.elementAt(96)), QPointF(100, 10.5));
    EXPECT_EQ(QPointF(path.elementAt(97)), QPointF(100, 21));
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    // Painted: the fullest bin is white at the left, an empty one clear.
    HistogramView view;
    view.setValues(values);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(view.size(), QSize(100, 21));
    // The outline drops from the full bin 0 to the empty bin 1 within about one pixel, so column 0
    // is only partly covered and the check asks for some alpha, not for full alpha. Column 30 lies
    // by bins 28 to 30, which are all empty.
    EXPECT_GT(qAlpha(shot.pixel(0, 10)), 40);
    EXPECT_EQ(qAlpha(shot.pixel(30, 5)), 0);
}

}  // namespace
}  // namespace kelmo
