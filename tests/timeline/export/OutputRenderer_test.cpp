// The output renderer: fitting with black bars, one frame pending, and the
// limited-range codes white and black land on.
#include "platform/media/MovieWriter.h"
#include "engine/cubes/CubeApply.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "timeline/export/OutputRenderer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace kelmo {
namespace {

using timeline_export::OutputRenderer;

pixel::Image solid(double w, double h, double value) {
    return pixel::Image::constant({value, value, value, 1}).cropped({0, 0, w, h});
}

// Alpha-weighted picture columns: whether each output column is covered by the picture.
std::vector<bool> coveredColumns(const pixel::Image& image, int width, int height) {
    const pixel::Bitmap b = Engine::rasterContext().render(image, {0, 0, double(width), double(height)}, pixel::PixelFormat::RGBA8,
                                           pixel::ColorSpace::sRGB());
    std::vector<bool> covered;
    // Reads the red byte on the middle row. A blended edge column counts as picture only when it
    // is more than half white.
    for (int x = 0; x < width; ++x) covered.push_back(b.row<std::uint8_t>(height / 2)[4 * x] > 128);
    return covered;
}

TEST(OutputRenderer, AFourByThreePictureInSixteenByNineGetsEqualBarsWithTheOddPixelRight) {
    // 4:3 in 33 × 18: fitted 24 × 18, 9 pixels of black: 4 left, 5 right.
    const std::vector<bool> covered = coveredColumns(OutputRenderer::fitted(solid(40, 30, 1), 33, 18), 33, 18);
    // Counts the dark columns inwards from each end up to the first covered one.
    int left = 0, right = 0;
    while (!covered[std::size_t(left)]) ++left;
    while (!covered[covered.size() - 1 - std::size_t(right)]) ++right;
    EXPECT_EQ(left, 4);
    EXPECT_EQ(right, 5);
    // Within a pixel of the output: scaled to exactly the output, no bars.
    EXPECT_EQ(OutputRenderer::fitted(solid(33, 17.4, 1), 33, 18).extent(), (pixel::Rect{0, 0, 33, 18}));
    // 66 × 36 halves to exactly 33 × 18, so every column must be covered.
    const std::vector<bool> full = coveredColumns(OutputRenderer::fitted(solid(66, 36, 1), 33, 18), 33, 18);
    EXPECT_EQ(std::count(full.begin(), full.end(), true), 33);
}

// A real movie writer, needed because the renderer draws into pictures that the writer makes for
// its codec.
struct WriterPictures {
    explicit WriterPictures(VideoCodec codec) {
        // O_EXCL demands that the file does not exist yet, which holds because each instance has
        // its own scratch folder.
        fd = ::open(folder.pathOf("w.mov").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
        writer = std::make_unique<MovieWriter>(fd, folder.pathOf("w.mov"), MovieLayout{});
        VideoEncoding e;
        e.codec = codec;
        e.width = 32;
        e.height = 16;
        e.bitRate = 1000000;
        // The video track is added before a test calls makePicture(), so the writer knows the
        // codec and size.
        EXPECT_TRUE(writer->addVideo(e));
    }
    ~WriterPictures() {
        // The writer is destroyed while its descriptor is still open, and the folder, declared
        // first, goes last.
        writer.reset();
        ::close(fd);
    }
    test::ScratchFolder folder;
    int fd = -1;
    std::unique_ptr<MovieWriter> writer;
};

TEST(OutputRenderer, NRendersAndFinishPendingGiveNFramesInOrder) {
    WriterPictures pictures(VideoCodec::h264);
    // The callback refers to the fixture, which is declared first and so outlives the renderer.
    OutputRenderer renderer([&] { return pictures.writer->makePicture(); }, 32, 16);
    std::vector<std::int64_t> times;
    for (int i = 0; i < 5; ++i) {
        // Each call hands back the frame before it, so the first returns nothing and five calls
        // give four frames.
        const auto done = renderer.render(solid(32, 16, 0.5), i * 100, 100);
        EXPECT_EQ(done.has_value(), i > 0);
        if (!done) continue;
        times.push_back(done->pts);
        EXPECT_EQ(done->duration, 100);
    }
    // Hands out the fifth frame, at 400; after that nothing is pending, so a second call returns
    // nothing.
    const auto last = renderer.finishPending();
    ASSERT_TRUE(last);
    times.push_back(last->pts);
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 100, 200, 300, 400}));
    EXPECT_FALSE(renderer.finishPending());
}

TEST(OutputRenderer, WhiteAndBlackLandOnTheLimitedRangeCodes) {
    // H.264 is checked with 8-bit codes and HEVC with 10-bit ones, which are four times as large:
    // 235 × 4 = 940 and 16 × 4 = 64.
    for (const auto& [codec, white, black] : {std::tuple{VideoCodec::h264, 235, 16}, std::tuple{VideoCodec::hevc, 940, 64}}) {
        WriterPictures pictures(codec);
        OutputRenderer renderer([&] { return pictures.writer->makePicture(); }, 32, 16);
        // White on the left half, black on the right.
        const pixel::Image picture = solid(16, 16, 1).composited(solid(32, 16, 0));
        // The first render has no earlier frame to return, so the picture comes from
        // finishPending().
        renderer.render(picture, 0, 1);
        const auto frame = renderer.finishPending();
        ASSERT_TRUE(frame);
        // Rows are stepped by their stride in bytes, which may exceed the picture's width. Samples
        // deeper than 8 bits take two bytes each, so the row is then read as 16-bit values.
        const auto luma = [&](int x, int y) {
            const std::uint8_t* row = frame->picture.plane(0) + y * frame->picture.bytesPerRow(0);
            return frame->picture.bitDepth() > 8 ? int(reinterpret_cast<const std::uint16_t*>(row)[x]) : int(row[x]);
        };
        // Columns 2 and 29 lie well away from the edge at 16, where scaling or coding could blend
        // the halves.
        EXPECT_EQ(luma(2, 8), white);
        EXPECT_EQ(luma(29, 8), black);
    }
}

}  // namespace
}  // namespace kelmo
