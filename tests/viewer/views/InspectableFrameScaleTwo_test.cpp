// The viewer on a screen of two device pixels per point (the whole program scaled by
// two, as QT_SCALE_FACTOR does it before the application starts).
#include <QtGlobal>

#include "viewer/views/FrameFixture.h"

namespace kelmo {
namespace {

const bool scaledByTwo = qputenv("QT_SCALE_FACTOR", "2");

using InspectableFrameAtScaleTwo = test::FrameFixture;

TEST_F(InspectableFrameAtScaleTwo, TheGeometryCountsDevicePixels) {
    ASSERT_TRUE(scaledByTwo);
    ASSERT_EQ(scale, 2);
    show(ViewerZoom::fit());
    const ViewerLayout& layout = frame->state().layout;
    // 4000 × 3000 pixels in 400 × 300 points of two device pixels each.
    EXPECT_DOUBLE_EQ(layout.fitScale, 0.2);
    EXPECT_EQ(layout.imageRect, (ViewRect{0, 0, 400, 300}));
    show(ViewerZoom{1.0, {0.5, 0.5}});
    // At actual pixels the view shows 800 × 600 image pixels around the centre.
    EXPECT_EQ(frame->state().layout.imageRect, (ViewRect{-800, -600, 2000, 1500}));
    EXPECT_EQ(frame->request()->region, (ViewRect{1536, 1152, 1152, 768}));
}

TEST_F(InspectableFrameAtScaleTwo, AtActualPixelsTheTilesBytesLandOnDevicePixelsUnchanged) {
    expectTileBytesUnchanged();
}

TEST_F(InspectableFrameAtScaleTwo, APanByHalfAPointKeepsTheTileOnDevicePixels) {
    // Anchors that put the picture's origin on half points.
    for (double ax : {0.5, 0.50025, 0.5004}) {
        show(ViewerZoom{1.0, {ax, 0.5}});
        const double x = frame->state().layout.imageRect.x * 2;
        EXPECT_EQ(x, std::round(x)) << ax;
    }
    show(ViewerZoom{1.0, {0.50025, 0.5}});
    main.advance(kDetailDelay);
    main.runPending();
    const ViewerTile* tile = frame->detail().shownTile(frame->request());
    ASSERT_TRUE(tile);
    const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const double ox = frame->state().layout.imageRect.x * 2 + tile->request.region.x;
    const double oy = frame->state().layout.imageRect.y * 2 + tile->request.region.y;
    const int x = 401, y = 301;
    const auto* want = tile->image.row<std::uint8_t>(y - int(oy)) + 4 * (x - int(ox));
    const auto* got = shot.constScanLine(y) + 4 * x;
    EXPECT_EQ(std::vector<int>(want, want + 3), std::vector<int>(got, got + 3));
}

}  // namespace
}  // namespace kelmo
