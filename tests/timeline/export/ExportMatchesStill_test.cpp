// A frame of an exported movie is the player's still of that time: the same grading,
// the same canvas composition, within what the encoder's rounding leaves.
#include "engine/cubes/CubeApply.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/export/ExportFixtures.h"
#include "timeline/player/PlayerFixtures.h"
#include "timeline/player/TimelineStill.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelmo {
namespace {

using namespace test;

// Sends one cut and one plan down two paths, through the exporter, encoder and decoder and through
// the player's still, and compares the bytes.
TEST(ExportMatchesStill, AnExportedFrameEqualsThePlayersStillWithinRounding) {
    ScratchFolder folder;
    ClipOptions smooth = numberedClip(30, 10);
    // Smooth shading instead of the number cells, so the encoder keeps it closely.
    smooth.paint = [](int index, int x, int y) { return 0.2 + 0.6 * (x / 320.0) * (0.5 + 0.5 * y / 240.0) + 0.005 * index; };
    // The shading grows by 0.005 with each frame index, so neighbouring frames differ.
    const Url v1 = writeClip(folder, "V1.mov", smooth);
    // Only the paint changes, so the layer's clip keeps the timing of the first. Its diagonal
    // bands fall from 0.9 to about 0.2 every 160 pixels.
    smooth.paint = [](int, int x, int y) { return 0.9 - 0.7 * ((x + y) % 160) / 160.0; };
    const Url layerClip = writeClip(folder, "Layer.mov", smooth);

    TimelinePlan plan;
    plan.cutCount = 1;
    plan.canvas.width = 320;
    plan.canvas.height = 240;
    plan.canvas.background = 0x336699;
    // 0.05 × 240 gives bars of 12 rows at the top and bottom.
    plan.canvas.bars = 0.05;
    VideoLayer layer;
    layer.source = layerClip;
    layer.offset = 0.5;
    // At the compared time, 1.2 s, the layer has been running for 0.7 s, so it takes part in the
    // picture.
    layer.end = 2;
    layer.motion.pose = {0.7, 0.35, 0.45, 12, 0.8};
    plan.canvas.layers = {layer};
    plan.frames[layerClip] = Frame{layerClip};
    plan.size = {320, 240};

    const Frame cut = cutFrame(v1, 0, 3);
    TimelineExportRequest request = requestOf({cut}, folder.urlOf("out.mov"));
    request.plan = plan;
    const TimelineExportResult result = TimelineExporter::run(request, {}, CancellationToken());
    // Must hold before the result's URL is dereferenced.
    ASSERT_TRUE(result) << result.problem;

    const double t = 1.2;  // a frame time of both: the twelfth output frame
    const MediaAsset movie = MediaAsset::open(*result.url);
    FrameReader reader(movie, *movie.firstVideoTrack());
    const DecodedFrame frame = reader.frameAt(MediaTime::fromSeconds(t));
    const pixel::Image exported = pictureImage(std::make_shared<FloatRGBABuffer>(convertFrame(frame)));
    const pixel::Bitmap ours = Engine::rasterContext().render(exported, {0, 0, 320, 240}, pixel::PixelFormat::RGBA8,
                                                              pixel::ColorSpace::sRGB());

    TimelineStill still;
    // Built from the same cut; the plan goes to render() directly, as it went into the request.
    const TimelineProgram program = TimelineProgram::build({cut}, {false}, {});
    const pixel::Bitmap theirs =
        still.render(program.shots.at(0), 0, Engine::CubeLibrary{}, false, plan, t, CancellationToken());
    // The loops below read 320 × 240 pixels from both bitmaps, so a smaller still must stop the
    // test here.
    ASSERT_EQ(theirs.width(), 320);
    ASSERT_EQ(theirs.height(), 240);

    double sum = 0;
    int worst = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            for (int c = 0; c < 3; ++c) {
                // Widened to int before subtracting, and alpha is left out of the comparison.
                const int d = std::abs(int(ours.row<std::uint8_t>(y)[4 * x + c]) - int(theirs.row<std::uint8_t>(y)[4 * x + c]));
                sum += d;
                worst = std::max(worst, d);
            }
    const double mean = sum / (320.0 * 240 * 3);
    // The mean over 320 × 240 × 3 = 230400 values catches a slight shift of the whole picture,
    // which the limit of 4 levels alone would let through; the worst value catches a small local
    // error that the mean would hide.
    EXPECT_LT(mean, 0.5);
    EXPECT_LE(worst, 4);
}

}  // namespace
}  // namespace kelmo
