/*
 * Checks when ViewerReader decodes again and when it reuses the source it holds, which sentences
 * its failures carry, and that a tile matches the full develop. A test builds a snapshot, derives
 * a request from it and passes both to detail(); a counting loader plays the decoder, so decodes
 * can be told apart from renders. The request takes its identity from the snapshot, so it has to
 * be built again after an edit, or detail() throws Cancelled.
 */
#include "viewer/ViewerReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/develop/Develop.h"
#include "engine/develop/FramingApply.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

namespace kelmo {
namespace {

using test::picture;
using test::Rgba;

// A textured picture with fine noise, so that neighbourhood steps have work to do.
pixel::Image texture(int w, int h) {
    // Red runs from 0.05 to just under 0.63 and the other channels stay inside that span, so no
    // channel clips at 0 or 1 and hides a difference.
    return picture(w, h, [](int x, int y) {
        // Unsigned products wrap by definition. In int, the first one would already overflow at x
        // = 30.
        unsigned n = unsigned(x) * 73856093u ^ unsigned(y) * 19349663u;
        float noise = float((n >> 7) % 1000) / 1000.0f * 0.08f;
        float r = 0.3f + 0.25f * std::sin(x * 0.05f) + noise;
        float g = 0.35f + 0.2f * std::cos(y * 0.04f) + noise;
        float b = 0.25f + 0.15f * std::sin((x + y) * 0.03f) + noise;
        return Rgba{r, g, b, 1};
    });
}

// A loader that counts its calls and hands out one picture (and neighbours when the
// frame asks for temporal denoise on a clip).
struct CountingLoader {
    int loads = 0;
    pixel::Image image = texture(800, 600);
    double frameRate = 0;
    double time = 0;
    std::optional<Problem> failure;

    // The lambda holds a pointer to this object, so the loader must outlive the reader and stay at
    // its address. Fields are read at call time, so a test may change them between two detail()
    // calls.
    ViewerReader::Loader loader() {
        return [this](const Frame& f, double edge, double, const CancellationToken&) {
            // Counted before the possible throw, so a failed decode counts too.
            ++loads;
            EXPECT_EQ(edge, 0);
            if (failure) throw *failure;
            Source s;
            s.image = image;
            auto e = image.extent();
            s.size = {e.width, e.height};
            s.frameRate = frameRate;
            s.time = time;
            // An unset amount counts as 0. A .jpg at 40 and a .mov at 0 therefore both come back
            // without neighbours.
            s.temporal = f.grade.temporalAmount.value_or(0) > 0 && f.url.path().ends_with(".mov");
            if (s.temporal) s.frames = {image, image};
            return s;
        };
    }
};

ViewerSnapshot snapshotOf(const pixel::Image& image, const std::string& path = "/shots/a.jpg") {
    ViewerSnapshot s;
    s.frame.url = Url::fromFilePath(path);
    s.image = image;
    return s;
}

// The size is that of the snapshot's image before any crop, 800 × 600 for the default picture, and
// the ID describes the snapshot as it is at the moment of the call.
ViewerRequest requestFor(const ViewerSnapshot& s, bool comparing = false, ViewRect region = {0, 0, 384, 384}) {
    auto e = s.image.extent();
    return {ViewerDetailID::make(s, comparing), {e.width, e.height}, region};
}

// An empty result means that nothing was thrown. An exception that is not a Problem passes through
// to the test.
std::string sentenceOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Problem& p) {
        return p.what();
    }
    return "";
}

TEST(ViewerReader, GradeEditsAndTheComparisonReuseTheDecode) {
    CountingLoader counting;
    ViewerReader reader(counting.loader());
    auto s = snapshotOf(counting.image);
    s.frame.grade.crop = Framing{1.5, 1.2, 3, 0.5, 0.5};
    reader.detail(requestFor(s), s);
    s.frame.grade.exposure = 0.7;
    auto edited = reader.detail(requestFor(s), s);
    s.libraryRevision = 4;
    auto compared = reader.detail(requestFor(s, true), s);
    // Exposure, library revision and comparison each lead to a new render, three in all, while the
    // source decoded for the first request serves them all.
    EXPECT_EQ(counting.loads, 1);
    EXPECT_EQ(reader.renderCount(), 3u);
    EXPECT_FALSE(edited.before);
    ASSERT_TRUE(compared.before);
    // The before tile is framed as the graded one: the same crop and straighten.
    EXPECT_EQ(compared.before->width(), compared.image.width());
    EXPECT_EQ(compared.before->height(), compared.image.height());
    // The reference is framed from the ungraded picture, so the exposure of 0.7 must leave no
    // trace in the before tile.
    auto framed = applyFraming(counting.image, *s.frame.grade.crop);
    // The request counts in the uncropped 800 × 600, so its region is converted to the framed
    // extent before the cut.
    auto expected = ViewerReader::crop(framed, viewerRegionInPicture({0, 0, 384, 384}, requestFor(s).pixelSize,
                                                                     {framed.extent().width, framed.extent().height}));
    EXPECT_EQ(0, std::memcmp(expected.data(), compared.before->data(), std::size_t(expected.rowBytes()) * expected.height()));
}

TEST(ViewerReader, ANewDecodeOfTheSameFileReloads) {
    CountingLoader counting;
    ViewerReader reader(counting.loader());
    auto s = snapshotOf(counting.image);
    reader.detail(requestFor(s), s);
    // The same pixels decoded again are another recipe: the old tile's source is not current.
    s.image = pixel::Image::fromBitmap(test::renderLinear(counting.image), std::nullopt);
    reader.detail(requestFor(s), s);
    EXPECT_EQ(counting.loads, 2);
}

// The reload depends on what the cached source carries. Unset loads once without neighbours, 40
// loads again to get them, and 0 and then 60 reuse that second source, which leaves the count at
// 2.
TEST(ViewerReader, TemporalDenoiseOnAClipReloadsWithNeighboursAndZeroKeepsThem) {
    CountingLoader counting;
    counting.frameRate = 25;
    ViewerReader reader(counting.loader());
    auto s = snapshotOf(counting.image, "/shots/clip.mov");
    reader.detail(requestFor(s), s);
    s.frame.grade.temporalAmount = 40;
    reader.detail(requestFor(s), s);
    EXPECT_EQ(counting.loads, 2);
    s.frame.grade.temporalAmount = 0;
    reader.detail(requestFor(s), s);
    s.frame.grade.temporalAmount = 60;
    reader.detail(requestFor(s), s);  // the cached source still carries its neighbours
    EXPECT_EQ(counting.loads, 2);
    // A still never needs neighbours.
    CountingLoader still;
    ViewerReader stillReader(still.loader());
    auto p = snapshotOf(still.image);
    stillReader.detail(requestFor(p), p);
    p.frame.grade.temporalAmount = 40;
    stillReader.detail(requestFor(p), p);
    EXPECT_EQ(still.loads, 1);
}

// At 25 frames per second an offset of 0.016 s passes and 0.024 s fails. With a rate of zero,
// below zero, NaN or infinity, 0.015 s passes and 0.02 s fails, so such a rate must not switch the
// check off or widen it. The extension decides what is a clip, in either case of letters, and a
// still passes even 5 s away.
TEST(ViewerReader, PausedFrameTolerance) {
    struct Case {
        const char* path;
        double rate, offset;
        bool fails;
    } cases[] = {
        {"/c.mov", 25, 0.6 / 25, true},       {"/c.mov", 25, 0.4 / 25, false},
        {"/c.mp4", 0, 0.02, true},            {"/c.mp4", 0, 0.015, false},
        {"/c.m4v", -5, 0.02, true},           {"/c.MOV", NAN, 0.02, true},
        {"/c.mov", INFINITY, 0.015, false},   {"/still.jpg", 25, 5, false},
    };
    for (const auto& c : cases) {
        CountingLoader counting;
        counting.frameRate = c.rate;
        // The snapshot asks for second 2, and the decoder answers with a frame that lies offset
        // seconds later.
        counting.time = 2 + c.offset;
        ViewerReader reader(counting.loader());
        auto s = snapshotOf(counting.image, c.path);
        s.time = 2;
        auto sentence = sentenceOf([&] { reader.detail(requestFor(s), s); });
        EXPECT_EQ(sentence, c.fails ? kPausedFrameMessage : "") << c.path << " " << c.rate << " " << c.offset;
        // A source rejected for its time must not stay in the cache, where a later request could
        // reuse the wrong frame.
        EXPECT_EQ(reader.holdsSource(), !c.fails) << c.path;
    }
}

// A region starting at 900, 700 lies wholly outside the 800 × 600 source and gives the
// full-resolution sentence. A region or picture without width gives the no-detail sentence.
TEST(ViewerReader, FailureSentences) {
    CountingLoader counting;
    ViewerReader reader(counting.loader());
    auto s = snapshotOf(counting.image);
    EXPECT_EQ(sentenceOf([&] { reader.detail(requestFor(s, false, {900, 700, 384, 384}), s); }),
              kFullResolutionMessage);
    EXPECT_EQ(sentenceOf([&] { reader.detail(requestFor(s, false, {0, 0, 0, 384}), s); }), kNoDetailMessage);
    auto zeroSize = requestFor(s);
    zeroSize.pixelSize = {0, 600};
    EXPECT_EQ(sentenceOf([&] { reader.detail(zeroSize, s); }), kNoDetailMessage);
    // A failure after the reload keeps the cache.
    EXPECT_TRUE(reader.holdsSource());
    EXPECT_EQ(counting.loads, 1);

    // The loader's sentence comes through unchanged and leaves the cache empty.
    CountingLoader failing;
    failing.failure = Problem("Couldn’t open a.jpg. Check the file and your computer’s camera or codec support.");
    ViewerReader other(failing.loader());
    EXPECT_EQ(sentenceOf([&] { other.detail(requestFor(s), s); }), *failing.failure->message());
    EXPECT_FALSE(other.holdsSource());

    // A request that no longer matches its snapshot, or a cancelled one, is a cancellation.
    auto stale = requestFor(s);
    // The edit comes after the request was made, so the two no longer describe the same picture.
    s.frame.grade.exposure = 1;
    EXPECT_THROW(reader.detail(stale, s), Cancelled);
    CancellationToken cancelled;
    cancelled.cancel();
    // This request matches its snapshot, so the cancelled token alone causes the throw.
    EXPECT_THROW(reader.detail(requestFor(s), s, cancelled), Cancelled);
    reader.empty();
    EXPECT_FALSE(reader.holdsSource());
}

// The tile must be the region of the whole developed picture: neighbourhood steps read
// across the tile's edges, masks are placed on the whole picture, straighten rotates it.
TEST(ViewerReader, TileEqualsTheFullDevelopCropped) {
    CountingLoader counting;
    counting.image = texture(900, 700);
    ViewerReader reader(counting.loader());
    auto s = snapshotOf(counting.image);
    s.frame.grade.reduction = 60;
    s.frame.grade.exposure = 0.4;
    s.frame.grade.masks = std::vector<LocalMask>{LocalMask{0.3, 0.6, 0.25, 0.5, false, 1.0, 20, 10, std::nullopt}};
    s.frame.grade.crop = Framing{0, 1.1, 2.5, 0.5, 0.5};
    // The reference develops the whole picture in one go. The tiles below must agree with it
    // wherever they are cut.
    auto developed = Engine::develop(counting.image, s.frame.grade, s.library, {}, std::nullopt, 0);
    const auto extent = developed.extent();
    auto whole = pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                       pixel::ColorSpace::sRGB());
    const ViewSize size{extent.width, extent.height};
    for (ViewRect region : {ViewRect{0, 0, 384, 384}, ViewRect{384, 0, 384, 384}, ViewRect{384, 384, 384, 384}}) {
        // The crop makes the developed picture smaller than 900 × 700, so a region may reach past
        // its edge. In a picture 600 high, the row starting at 384 would keep 216 of its 384
        // pixels.
        region.width = std::min(region.width, size.width - region.x);
        region.height = std::min(region.height, size.height - region.y);
        // The request size equals the developed size, so region and picture pixels correspond one
        // to one and the tile is not scaled.
        ViewerRequest request{ViewerDetailID::make(s, false), size, region};
        auto tile = reader.detail(request, s);
        ASSERT_EQ(tile.image.width(), int(region.width));
        ASSERT_EQ(tile.image.height(), int(region.height));
        int worst = 0;
        for (int y = 0; y < tile.image.height(); ++y)
            for (int x = 0; x < tile.image.width() * 4; ++x) {
                // x counts bytes, four to a pixel, which is why the region's left edge is
                // multiplied by 4 in the whole picture and its top edge is not.
                int a = int(tile.image.row<std::uint8_t>(y)[x]);
                int b = int(whole.row<std::uint8_t>(y + int(region.y))[x + 4 * int(region.x)]);
                worst = std::max(worst, std::abs(a - b));
            }
        // One step of 255 is allowed for rounding between the two render paths.
        EXPECT_LE(worst, 1) << region.x << "," << region.y;
    }
}

// Both axes double, and the y axis turns over: the viewer counts down from the top, the picture up
// from the bottom. The region's lower edge at 150 becomes 300 from the top, hence 600 − 300 = 300
// from the bottom.
TEST(ViewerReader, ALargerSourceScalesTheRegionUp) {
    // The viewer lays out 400 × 300 while the file is 800 × 600.
    const auto rect = viewerRegionInPicture({100, 0, 100, 150}, {400, 300}, {800, 600});
    EXPECT_EQ(rect, (ViewRect{200, 300, 200, 300}));
    // Fractions grow outward to whole pixels. The span 0.5 to 1.5 becomes 0 to 2 across; down the
    // picture it is 8.5 to 9.5 from the bottom, which becomes 8 to 10.
    const auto outward = viewerRegionInPicture({0.5, 0.5, 1, 1}, {10, 10}, {10, 10});
    EXPECT_EQ(outward, (ViewRect{0, 8, 2, 2}));
}

}  // namespace
}  // namespace kelmo
