/*
 * Checks the canvas's pure functions, with no window or studio: how large the picture is and at
 * what scale, where it lies in the view, and which picture, overlay or failure notice is shown.
 * Each test fills a CanvasInputs and compares the answers. The two table tests name the running
 * case in a trace, so a failure tells which row it came from.
 */
#include <gtest/gtest.h>

#include "app/CanvasState.h"
#include "engine/develop/FramingGeometry.h"

namespace kelmo {
namespace {

TEST(CanvasLayout, SizesAndScales) {
    struct Case {
        const char* name;
        CanvasInputs in;
        ViewSize picture;
        double fit, scale;
    };
    CanvasInputs none;
    // With neither size given the picture counts as 1 × 1, so the fit is min(800, 600) = 600.
    none.view = {800, 600};
    CanvasInputs tiny = none;
    // Both sides are raised to one point before the fit is taken, giving 1 / 100 = 0.01; the raw
    // width would give 0.002.
    tiny.view = {0.2, 0.4};
    tiny.pictureSize = ViewSize{100, 100};
    CanvasInputs large = none;
    large.sourceSize = ViewSize{4000, 3000};
    large.pictureSize = ViewSize{1000, 750};  // a smaller camera preview: the source decides
    // The fit counts device pixels: min(800 × 2 / 4000, 600 × 2 / 3000) = 0.4. The 1000 × 750
    // preview would have given 1.6.
    large.displayScale = 2;
    CanvasInputs up = large;
    // The upper limit here is max(2 × 0.4, 8) = 8.
    up.zoom.scale = 100;
    CanvasInputs down = large;
    down.zoom.scale = 0.01;
    CanvasInputs small = none;
    // Fits at min(800 / 200, 600 / 100) = 4, so the lower limit is min(1, 4) = 1 and the picture
    // may shrink below its fit.
    small.pictureSize = ViewSize{200, 100};
    small.zoom.scale = 0.01;
    // Copied from the case with zoom 100, to show that playing ignores a zoom that is set.
    CanvasInputs playing = up;
    playing.playing = true;
    const Case cases[] = {
        {"no source nor picture", none, {1, 1}, 600, 600},
        {"a view under one point", tiny, {100, 100}, 0.01, 0.01},
        {"fit", large, {4000, 3000}, 0.4, 0.4},
        {"100 limited to max(2 × fit, 8)", up, {4000, 3000}, 0.4, 8},
        {"0.01 raised to min(1, fit)", down, {4000, 3000}, 0.4, 0.4},
        {"0.01 raised to 1 under a picture that fits", small, {200, 100}, 4, 1},
        {"playing fits", playing, {4000, 3000}, 0.4, 0.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewerLayout layout = canvasLayout(c.in);
        EXPECT_EQ(layout.pixelSize, c.picture);
        EXPECT_NEAR(layout.fitScale, c.fit, 1e-9);
        EXPECT_NEAR(layout.scale, c.scale, 1e-9);
        EXPECT_GE(layout.bounds.width, 1);
        EXPECT_GE(layout.bounds.height, 1);
    }
}

TEST(CanvasLayout, ACropUsesTheCropSizeUnderAnUncroppedCameraPreview) {
    CanvasInputs in;
    in.sourceSize = ViewSize{6000, 4000};
    in.pictureSize = ViewSize{1620, 1080};
    Framing crop;
    crop.aspect = 1;
    in.crop = crop;
    const auto expected = cropSize(crop, 6000, 4000);
    EXPECT_EQ(canvasPictureSize(in), (ViewSize{double(expected.width), double(expected.height)}));
    // The check above takes its expected value from cropSize() itself, so this one makes sure that
    // the crop really is square.
    EXPECT_EQ(expected.width, expected.height);
}

TEST(CanvasLayout, ThePictureIsCentredWhereItFitsAndClampedWhereItDoesNot) {
    CanvasInputs in;
    in.view = {800, 600};
    in.pictureSize = ViewSize{400, 300};
    // 400 × 300 fits at scale 2 and fills the view exactly, with no margin on either axis.
    const ViewRect fitted = canvasLayout(in).imageRect;
    EXPECT_EQ(fitted, (ViewRect{0, 0, 800, 600}));
    // At scale 4 the picture is 1600 wide. Its left edge in the middle of the view would mean x =
    // 400, which is held at 0.
    in.zoom = {4, {0, 0}};  // the top-left corner asked to the centre: clamped, no gap
    const ViewRect zoomed = canvasLayout(in).imageRect;
    EXPECT_EQ(zoomed.x, 0);
    EXPECT_EQ(zoomed.y, 0);
    EXPECT_EQ(zoomed.width, 1600);
    // The opposite corner: the right edge at the centre would need x = 400 − 1600 = −1200, and the
    // clamp stops at −800, where that edge meets the view's.
    in.zoom = {4, {1, 1}};
    EXPECT_EQ(canvasLayout(in).imageRect.x, 800 - 1600);
    // Centring gives (200 − 100.3) / 2 = 49.85; at two pixels to the point that is 99.7, rounded
    // to 100, hence 50.
    EXPECT_DOUBLE_EQ(viewerAxisOffset(0.5, 100.3, 200, 2), 50);  // snapped to half points
}

TEST(CanvasOverlay, TheCasesOfCameraPreviewFailureLoadingAndSource) {
    struct Case {
        const char* name;
        bool preview, thumb, camera, failed, loading, source;
        CanvasPicture picture;
        CanvasOverlay overlay;
        bool unavailable;
    };
    // The flags run in the order of the struct: preview, thumb, camera, failed, loading, source.
    // In these rows a failure makes the picture unavailable only without a source, even when a
    // camera preview can still be drawn.
    const Case cases[] = {
        {"nothing yet", false, false, false, false, false, false, CanvasPicture::none, CanvasOverlay::spinner, false},
        {"decoding with a camera preview", false, false, true, false, true, false, CanvasPicture::cameraPreview,
         CanvasOverlay::cameraBadge, false},
        {"camera preview, failed, no source", false, false, true, true, false, false, CanvasPicture::cameraPreview,
         CanvasOverlay::none, true},
        {"failed without a picture", false, false, false, true, false, false, CanvasPicture::none, CanvasOverlay::none,
         true},
        {"failed but the source loaded", true, false, false, true, false, true, CanvasPicture::preview,
         CanvasOverlay::none, false},
        {"loading without a picture", false, false, false, false, true, false, CanvasPicture::none,
         CanvasOverlay::spinner, false},
        {"the thumbnail first", false, true, true, false, true, true, CanvasPicture::thumb, CanvasOverlay::none, false},
        {"the preview before all", true, true, true, false, false, true, CanvasPicture::preview, CanvasOverlay::none,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasInputs in;
        in.hasPreview = c.preview;
        in.hasThumb = c.thumb;
        in.hasCameraPreview = c.camera;
        in.failed = c.failed;
        in.loading = c.loading;
        // A source size is what tells the functions that the source has loaded.
        if (c.source) in.sourceSize = ViewSize{100, 100};
        EXPECT_EQ(canvasPicture(in), c.picture);
        EXPECT_EQ(canvasOverlay(in), c.overlay);
        EXPECT_EQ(showsUnavailable(in), c.unavailable);
    }
    // The player's frame comes before even a finished preview.
    CanvasInputs played;
    played.hasPlaybackPicture = true;
    played.hasPreview = true;
    EXPECT_EQ(canvasPicture(played), CanvasPicture::playback);
}

}  // namespace
}  // namespace kelmo
