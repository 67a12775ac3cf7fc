/*
 * Checks the size of the Denoise sheet's patch when one widget unit covers two screen pixels. Each
 * test builds a studio with one shot, gives the sheet a reader that returns a flat picture of a
 * chosen size, shows the dialog and then pumps events until the pair for the current patch has
 * arrived. The patch is counted in picture pixels and the wipe in widget units, so the two differ
 * by the factor of two.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>

#include "assist/views/GradeWipe.h"

#include "inspector/views/NoiseStudio.h"
#include "inspector/views/ViewFixtures.h"
#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {
namespace {

// The whole program runs at twice the scale, as on a 2× screen.
const bool scaled = qputenv("QT_SCALE_FACTOR", "2");

struct Scaled : test::GradingStudio {
    Scaled() : GradingStudio({"a.jpg"}) {}
};

std::shared_ptr<NoiseReader> readerOf(double width, double height) {
    return std::make_shared<NoiseReader>([=](const Frame&, double, double, const CancellationToken&) {
        Source s;
        s.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, width, height});
        return s;
    });
}

TEST(NoiseStudioScale, ThePatchFollowsTheDisplayScale) {
    ASSERT_TRUE(scaled);
    Scaled f;
    QDialog dialog;
    auto reader = readerOf(6000, 4000);
    auto state = std::make_unique<DenoiseSheet>(*f.studio, *f.studio->currentGradeSnapshot(), 1, reader,
                                                QueueExecutor::serial("test.denoise.scale"));
    auto* view = new NoiseStudio(std::move(state), &dialog, &dialog);
    dialog.show();
    EXPECT_EQ(view->devicePixelRatioF(), 2);
    // The 472 × 346 wipe has 944 × 692 screen pixels at 2×, and the patch gives each of them one
    // picture pixel.
    EXPECT_EQ(view->state().patch().width, 944);
    EXPECT_EQ(view->state().patch().height, 692);
    ASSERT_TRUE(f.pump([&] {
        const auto& pair = view->state().detail().pair();
        return pair && pair->patch == view->state().patch();
    }));
    EXPECT_EQ(view->state().detail().pair()->unfiltered.width(), 944);
    EXPECT_EQ(view->state().detail().pair()->unfiltered.height(), 692);
    EXPECT_EQ(view->wipe()->size(), QSize(472, 346));
}

TEST(NoiseStudioScale, ASmallPictureShowsWholeAtHundredPercent) {
    Scaled f;
    QDialog dialog;
    auto state = std::make_unique<DenoiseSheet>(*f.studio, *f.studio->currentGradeSnapshot(), 1, readerOf(800, 600),
                                                QueueExecutor::serial("test.denoise.small"));
    auto* view = new NoiseStudio(std::move(state), &dialog, &dialog);
    dialog.show();
    ASSERT_TRUE(f.pump([&] {
        const auto& pair = view->state().detail().pair();
        return pair && pair->patch == view->state().patch();
    }));
    EXPECT_EQ(view->captionLabel()->text(), "Showing the entire image at 100%.");
    // 800 × 600 fits inside the 944 × 692 patch, so the wipe shrinks to the picture: 800 / 2 by
    // 600 / 2.
    EXPECT_EQ(view->wipe()->size(), QSize(400, 300));
}

}  // namespace
}  // namespace kelmo
