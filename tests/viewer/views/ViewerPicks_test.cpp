// The viewer's clipping stripes and white-balance pick as the user meets them: the
// stripes drawn by the frame over the picture, and a click in pick mode reaching the
// studio's grade.
#include <gtest/gtest.h>

#include <QTest>

#include "ui/PictureImage.h"
#include "ui/TestApplication.h"
#include "engine/meter/ExposureAnalysis.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/Pictures.h"
#include "viewer/views/ClippingStripes.h"
#include "viewer/views/InspectableFrame.h"

namespace kelmo {
namespace {

// Runs each task inside post(), on the caller's thread, so no work is left over when post()
// returns.
struct InlineQueue : Executor {
    void post(Task t) override { t(); }
};

std::unique_ptr<InspectableFrame> makeFrame(MainExecutor& main, InspectableFrame::Callbacks callbacks) {
    // The host below names no detail to load, so this reader is not expected to run, and it throws
    // if it does.
    auto reader = std::make_shared<ViewerReader>(
        [](const Frame&, double, double, const CancellationToken&) -> Source { throw Problem("unused"); });
    ViewerDetailTask::Host host{[] { return std::optional<ViewerDetailID>(); }, {}};
    auto frame = std::make_unique<InspectableFrame>(main, host, std::move(callbacks), nullptr, reader,
                                                    std::make_shared<InlineQueue>());
    // The same size as the one given to ViewerLayout::make in the tests. Clicks and pixel reads
    // are worked out from that layout, so the two must stay equal.
    frame->resize(800, 600);
    frame->show();
    return frame;
}

// Left half black, right half mid grey, with a white block in the top-right corner.
enum class Region { black, grey, white };
// White is tested first because its block lies inside the grey half. For 600 × 400 it covers x
// from 450 and y below 100, and black covers x below 300.
Region regionOf(int x, int y, int w, int h) {
    if (x >= w * 3 / 4 && y < h / 4) return Region::white;
    return x < w / 2 ? Region::black : Region::grey;
}

// Paints the regions as 0, 128 and 255 in all three colour channels, so two of them are clipped
// and grey is far from either end.
pixel::Bitmap clippedPicture(int w, int h) {
    pixel::Bitmap bitmap(w, h, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Region r = regionOf(x, y, w, h);
            const std::uint8_t v = r == Region::black ? 0 : r == Region::white ? 255 : 128;
            // Four bytes per pixel, counted from the start of the row.
            std::uint8_t* p = bitmap.row<std::uint8_t>(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return bitmap;
}

// Allows 2 levels per channel, which takes up the rounding from blending and scaling.
bool near(QRgb got, int r, int g, int b) {
    return std::abs(qRed(got) - r) <= 2 && std::abs(qGreen(got) - g) <= 2 && std::abs(qBlue(got) - b) <= 2;
}

TEST(ViewerStripes, TheStripesLieOverTheBlackAndWhiteAreasOnly) {
    test::application();
    ManualMainExecutor main;
    const int w = 600, h = 400;
    const pixel::Bitmap picture = clippedPicture(w, h);
    // Measures a clone, so the bitmap itself is still there to be shown below.
    const ExposureAnalysis analysis = ExposureAnalysis::measureBitmap(picture.clone());
    ASSERT_TRUE(analysis.stripes);
    auto frame = makeFrame(main, {});
    ViewerFrameState state;
    // copy() gives the state pixels of its own, apart from the bitmap's memory.
    state.image = pictureImage(picture).copy();
    state.stripes = pictureImage(*analysis.stripes);
    state.layout = ViewerLayout::make({800, 600}, {double(w), double(h)}, 1, ViewerZoom{});
    state.hasSource = true;
    frame->setState(state);
    const QImage shot = frame->grab().toImage();
    const ViewRect r = state.layout.imageRect;
    int seen[3] = {0, 0, 0}, wrong = 0, firstBlue = 0, secondBlue = 0, firstRed = 0, secondRed = 0;
    // Samples every third point and stays 20 points inside the picture, clear of its border.
    for (int vy = int(r.y) + 20; vy < int(r.y + r.height) - 20; vy += 3)
        for (int vx = int(r.x) + 20; vx < int(r.x + r.width) - 20; vx += 3) {
            // The picture pixel under this point, kept away from the regions' edges.
            const double ux = (vx + 0.5 - r.x) / r.width * w, uy = (vy + 0.5 - r.y) / r.height * h;
            const int px = int(ux), py = int(uy);
            // Scaling can mix colours across an edge, so points within 4 pixels of x = 300, x =
            // 450 or y = 100 are left out.
            if (std::abs(px - w / 2) < 4 || std::abs(px - w * 3 / 4) < 4 || std::abs(py - h / 4) < 4) continue;
            const QRgb got = shot.pixel(vx, vy);
            const Region region = regionOf(px, py, w, h);
            // The enum's order serves as the index: 0 is black, 1 is grey and 2 is white.
            ++seen[int(region)];
            switch (region) {
            // Black adds nothing to the blend, so 0.8 × 52 = 41.6, 0.8 × 195 = 156 and 0.8 × 255 =
            // 204 give the first colour.
            case Region::black:
                // Blue stripes over black: 80 % of (52, 195, 255) or of (8, 44, 129).
                if (near(got, 41, 156, 204)) ++firstBlue;
                else if (near(got, 6, 35, 103)) ++secondBlue;
                else ++wrong;
                break;
            // The white below adds 0.2 × 255 = 51 to each channel: 0.8 × 60 + 51 = 99 and 0.8 × 70
            // + 51 = 107. The second colour has no green, so its green is the bare 51.
            case Region::white:
                // Red stripes over white: 80 % of (255, 60, 70) or of (90, 0, 25), over 20 % white.
                if (near(got, 255, 99, 107)) ++firstRed;
                else if (near(got, 123, 51, 71)) ++secondRed;
                else ++wrong;
                break;
            // Grey is not clipped, so it must come through with no trace of a stripe.
            case Region::grey:
                if (!near(got, 128, 128, 128)) ++wrong;
                break;
            }
        }
    EXPECT_EQ(wrong, 0);
    // Guards against an empty pass: with no samples in a region, wrong would be zero without
    // proving anything.
    EXPECT_GT(seen[0], 100);
    EXPECT_GT(seen[1], 100);
    EXPECT_GT(seen[2], 100);
    // Both colours of each pair must turn up, or a flat tint would pass for stripes. Red needs
    // fewer hits because the white block is much smaller than the black half.
    EXPECT_GT(firstBlue, 20);
    EXPECT_GT(secondBlue, 20);
    EXPECT_GT(firstRed, 10);
    EXPECT_GT(secondRed, 10);
    // Without stripes the black is black.
    state.stripes = QImage();
    // The rest of the state is unchanged, so any difference in the new grab comes from the missing
    // stripes.
    frame->setState(state);
    const QImage plain = frame->grab().toImage();
    // A quarter across and halfway down lies well inside the black half.
    EXPECT_TRUE(near(plain.pixel(int(r.x + r.width / 4), int(r.y + r.height / 2)), 0, 0, 0));
}

// A studio whose one shot is orange on its left half and neutral grey on its right.
struct Picking : ::testing::Test {
    // Declared first so that it outlives the studio and the frame; the frame comes last because
    // its pick callback uses the studio.
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<InspectableFrame> frame;

    Picking() {
        test::application();
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.activeProcessors = 4;
        environment.loader = [](const Frame&, double, double) {
            Source s;
            // The orange's channels lie far apart while the grey's are equal, which gives one spot
            // a pick should refuse and one it should accept.
            s.image = test::picture(300, 200, [](int x, int) {
                return x < 150 ? test::Rgba{0.5f, 0.2f, 0.05f, 1} : test::Rgba{0.3f, 0.3f, 0.3f, 1};
            });
            s.size = {300, 200};
            return s;
        };
        studio = std::make_unique<Studio>(environment);
        Session session;
        session.items.push_back(Frame{Url::fromFilePath("/set/Card.jpg")});
        studio->replaceSession(session);
        studio->reconcilePreviews();
        // Waits for both conditions: show() dereferences the preview, and the grade applied below
        // needs a shot that can be graded.
        EXPECT_TRUE(main.runUntil([&] { return studio->preview().has_value() && studio->canGradeCurrentShot(); }));
        // The canvas's wiring: a pick goes to the studio.
        frame = makeFrame(main, {{}, {}, [this](ViewPoint p) { studio->sampleWhiteBalance(p.x, p.y); }});
        Grade warm = studio->currentFrame()->grade;
        // Starts away from neutral, so a pick that returns warmth and tint to 0 can be told from
        // one that did nothing.
        warm.warmth = 30;
        warm.tint = 8;
        studio->applyGrade(warm);
        // Armed before show(), which copies the picking flag into the frame's state; set later, it
        // would not reach the frame.
        studio->view().setPicking(true);
        show();
    }
    // Hands the frame a one-time copy of the studio's preview and pick mode. The frame does not
    // follow the studio here, so a later change needs another call.
    void show() {
        ViewerFrameState state;
        state.image = pictureImage(*studio->preview());
        state.layout = ViewerLayout::make({800, 600}, {300, 200}, 1, ViewerZoom{});
        state.hasSource = true;
        state.picking = studio->view().picking();
        frame->setState(state);
    }
    // Takes fractions of the picture and converts them to widget points through the frame's
    // current layout, so show() must have run before.
    void clickAt(double ux, double uy) {
        const ViewPoint p = frame->state().layout.viewPoint({ux, uy});
        QTest::mouseClick(frame.get(), Qt::LeftButton, {}, QPoint(int(p.x), int(p.y)));
    }
};

TEST_F(Picking, AClickOnGreyInPickModeSetsTheGradeAsOneUndoStep) {
    // Counted after the fixture has applied its own grade, so that step is not mistaken for the
    // pick's.
    const auto steps = studio->undoStack().size();
    // 0.75 of 300 is x = 225, in the grey half.
    clickAt(0.75, 0.5);
    // The source grey is already neutral, so the pick replaces 30 and 8 with 0 and does not add to
    // them.
    EXPECT_NEAR(studio->currentFrame()->grade.warmth, 0, 1e-3);
    EXPECT_NEAR(studio->currentFrame()->grade.tint, 0, 1e-3);
    EXPECT_EQ(studio->undoStack().size(), steps + 1);
    EXPECT_EQ(studio->message(), "White balance sampled · Ctrl+Z to undo");
    EXPECT_FALSE(studio->view().picking()) << "one pick per arming";
    // A single step back restores the warmth of 30, so the pick was one entry in the history.
    studio->stepHistory(false);
    EXPECT_EQ(studio->currentFrame()->grade.warmth, 30);
}

TEST_F(Picking, AColourfulSpotOrOneOutsideIsRefusedAndChangesNothing) {
    const Grade before = studio->currentFrame()->grade;
    const auto steps = studio->undoStack().size();
    // 0.25 of 300 is x = 75, in the orange half.
    clickAt(0.25, 0.5);
    EXPECT_EQ(studio->message(), "That spot is too colorful. Try a neutral gray.");
    EXPECT_EQ(studio->currentFrame()->grade, before);
    EXPECT_EQ(studio->undoStack().size(), steps);
    // Fractions run from 0 to 1 across the picture, so 1.6 lies outside. The studio is called
    // directly, without a click through the frame.
    studio->sampleWhiteBalance(1.6, 0.5);
    EXPECT_EQ(studio->message(), "Choose a spot inside the photo");
    EXPECT_EQ(studio->currentFrame()->grade, before);
    EXPECT_EQ(studio->undoStack().size(), steps);
}

TEST(ViewerStripes, TheStudioOffersStripesOnlyWhileTheyAreOnAndNoClipPlays) {
    test::application();
    ManualMainExecutor main;
    StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
    Studio studio(environment);
    ExposureAnalysis analysis = ExposureAnalysis::measureBitmap(clippedPicture(60, 40));
    studio.setAnalysis(analysis);
    // The picture has clipped areas, but showing them is off until it is asked for.
    EXPECT_TRUE(clippingStripes(studio).isNull());
    studio.view().setShowClipping(true);
    // The overlay has the size of the measured bitmap, 60 × 40.
    EXPECT_EQ(clippingStripes(studio).size(), QSize(60, 40));
    studio.view().setPlaying(true);
    EXPECT_TRUE(clippingStripes(studio).isNull());
    // Playback is off again and clipping is still on, so the empty result below can only come from
    // the new analysis.
    studio.view().setPlaying(false);
    // An evenly grey bitmap of 128 has no pixel at either end of the range.
    studio.setAnalysis(ExposureAnalysis::measureBitmap([] {
        pixel::Bitmap grey(8, 8, pixel::PixelFormat::RGBA8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint8_t* p = grey.row<std::uint8_t>(y) + 4 * x;
                p[0] = p[1] = p[2] = 128;
                p[3] = 255;
            }
        return grey;
    }()));
    EXPECT_TRUE(clippingStripes(studio).isNull()) << "nothing clipped, no overlay";
}

}  // namespace
}  // namespace kelmo
