/*
 * Checks the noise reader, which loads a picture and renders a small patch of it unfiltered and
 * denoised, and the task that runs it in the background. Many reader tests use the fake loader
 * from Reading and count loads and patch renders to see what was reused; pixel tests compare a
 * patch with the same area developed another way. The task tests move time by hand through
 * ManualMainExecutor while rendering happens on a real queue, so they wait with runUntil for a
 * report.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "engine/develop/FramingGeometry.h"
#include "inspector/NoiseDetailTask.h"
#include "inspector/NoiseReader.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StillFile.h"
#include "support/BoxWriter.h"
#include "support/PictureFiles.h"
#include "support/Pictures.h"

namespace kelmo {
namespace {

// A noisy grey picture with a soft gradient, repeatable from its size.
pixel::Image noisyPicture(int width, int height) {
    // The seed starts at the same value for each picture and advances once per pixel; unsigned
    // overflow wraps, which the sequence relies on.
    std::uint32_t seed = 12345;
    return test::picture(width, height, [&](int x, int y) {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits and keeping the next 16 gives 0 to 65535, scaled to -0.5 to 0.5.
        const float noise = float((seed >> 8) & 0xffff) / 65535.0f - 0.5f;
        const float base = 0.12f + 0.3f * float(x) / float(width) + 0.1f * float(y) / float(height);
        // Blue moves against red and green, so the noise is in colour as well as in brightness.
        // The base stays between 0.12 and 0.52 and the noise shifts it by at most 0.04, so no
        // channel leaves the range 0 to 1.
        return test::Rgba{base + 0.08f * noise, base + 0.05f * noise, base - 0.06f * noise, 1};
    });
}

// A fake source that records what the reader asked for. The loader it hands out keeps a pointer to
// this object, so a Reading must outlive the use of that loader.
struct Reading {
    // Atomic because the task tests load on the queue's thread and read the count on the test's.
    std::atomic<int> loads{0};
    std::optional<Frame> loaded;  // the frame the loader was last asked for
    pixel::Image image = noisyPicture(320, 240);
    int neighbours = 0;

    NoiseReader::Loader loader() {
        return [this](const Frame& frame, double longEdge, double, const CancellationToken&) {
            ++loads;
            loaded = frame;
            EXPECT_EQ(longEdge, 0);
            Source source;
            source.image = image;
            source.size = {image.extent().width, image.extent().height};
            // The neighbours are copies of the same picture; the tests look at their number.
            for (int i = 0; i < neighbours; ++i) source.frames.push_back(image);
            return source;
        };
    }
};

// With a fake loader the path is not opened; its extension still matters, since the reader treats
// a .mov and a .jpg differently.
GradeSnapshot snapshotOf(const std::string& name, Grade grade = {}) {
    GradeSnapshot snapshot;
    snapshot.frame = Frame{Url::fromFilePath("/s/" + name)};
    snapshot.frame.grade = std::move(grade);
    return snapshot;
}

// Gives the largest difference in any byte, alpha included, at 4 bytes per RGBA pixel. Different
// sizes are reported as failures, and the loops then stay within the smaller bounds so that no row
// is read past its end.
int maxDifference(const pixel::Bitmap& a, const pixel::Bitmap& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int worst = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()) * 4; ++x)
            worst = std::max(worst, std::abs(int(a.row<std::uint8_t>(y)[x]) - int(b.row<std::uint8_t>(y)[x])));
    return worst;
}

TEST(NoiseReader, LoadsOnceAndReusesTheUnfilteredPatch) {
    Reading reading;
    NoiseReader reader(reading.loader());
    const GradeSnapshot snapshot = snapshotOf("a.jpg");
    DetailPatch patch{0.5, 0.5, 100, 80, 30, 75, 0};
    DetailPair first = reader.render(snapshot, patch);
    EXPECT_EQ(reader.patchRenders(), 2u);
    EXPECT_EQ(first.fullSize, (pixel::Size{320, 240}));
    EXPECT_EQ(first.unfiltered.width(), 100);
    EXPECT_EQ(first.neighbourCount, 0);

    // A change of the amounts renders only the denoised patch again.
    patch.reduction = 85;
    DetailPair second = reader.render(snapshot, patch);
    EXPECT_EQ(reader.patchRenders(), 3u);
    // Equal addresses prove reuse: the first pair is still alive, so a new bitmap could not occupy
    // the same memory.
    EXPECT_EQ(second.unfiltered.data(), first.unfiltered.data());

    // Moving the patch renders both again; 0 / 0 returns the unfiltered patch itself.
    patch = {0.1, 0.1, 100, 80, 0, 50, 0};
    DetailPair third = reader.render(snapshot, patch);
    // With both amounts at 0 there is no denoised render, so the count goes from 3 to 4 and not to
    // 5.
    EXPECT_EQ(reader.patchRenders(), 4u);
    EXPECT_EQ(third.denoised.data(), third.unfiltered.data());
    EXPECT_EQ(reading.loads.load(), 1);
}

TEST(NoiseReader, TheDenoisedPatchMatchesTheFullDevelop) {
    Reading reading;
    NoiseReader reader(reading.loader());
    Grade grade;
    grade.exposure = 0.4;
    grade.reduction = 10;  // replaced by the patch's amounts
    const GradeSnapshot snapshot = snapshotOf("a.jpg", grade);
    for (double reduction : {30.0, 85.0}) {
        const DetailPatch patch{0.3, 0.6, 120, 90, reduction, 45, 0};
        const DetailPair pair = reader.render(snapshot, patch);
        const Grade denoised = NoiseReader::denoisedGrade(NoiseReader::baseGrade(grade), patch);
        EXPECT_EQ(denoised.reduction, reduction);
        const pixel::Image whole = Engine::develop(reading.image, denoised, {}, {}, std::nullopt, 0);
        const pixel::Bitmap full = pixel::RenderContext::shared().render(whole, whole.extent(),
                                                                         pixel::PixelFormat::RGBA8,
                                                                         pixel::ColorSpace::sRGB());
        const pixel::Rect r = patch.rect(320, 240);
        pixel::Bitmap cut(int(r.width), int(r.height), pixel::PixelFormat::RGBA8);
        // For this patch x starts at 0.3 × 320 - 60 = 36, and y runs from 51 to 141 counted from
        // the bottom, so the first bitmap row is 240 - 141 = 99.
        const int top = 240 - int(r.maxY());  // the bitmap's rows run from the top
        for (int y = 0; y < cut.height(); ++y)
            std::memcpy(cut.row<std::uint8_t>(y), full.row<std::uint8_t>(top + y) + 4 * int(r.x), cut.width() * 4);
        EXPECT_LE(maxDifference(pair.denoised, cut), 1) << reduction;
        // Without this check a filter that did nothing on both sides would pass.
        EXPECT_GT(maxDifference(pair.denoised, pair.unfiltered), 1) << reduction;
    }
}

// Amount changes reuse what the steps before the noise filter made of the patch's
// surroundings: every pair is still exactly what the whole develop gives, for opaque
// and partly transparent pictures, at the picture's edges, and as the filter's reach
// grows and shrinks; a crop renders the whole develop.
TEST(NoiseReader, AmountChangesKeepTheFilterInputAndTheWholeDevelopsPixels) {
    struct Case {
        const char* name;
        bool transparent;
        bool crop;
    };
    const Case cases[] = {{"opaque", false, false}, {"partly transparent", true, false}, {"cropped", false, true}};
    for (const Case& c : cases) {
        Reading reading;
        // 8-bit codes without alpha make an opaque picture, as a decoded JPEG does.
        pixel::Bitmap codes(320, 240, pixel::PixelFormat::RGB8);
        std::uint32_t seed = 99;
        for (int y = 0; y < codes.height(); ++y)
            for (int x = 0; x < 3 * codes.width(); ++x) {
                // The top five bits add 0 to 31 to a ramp from 40 to 199, so the sum is at most
                // 230 and does not wrap in 8 bits.
                seed = seed * 1664525u + 1013904223u;
                codes.row<std::uint8_t>(y)[x] = std::uint8_t(40 + x / 6 + (seed >> 27));
            }
        if (c.transparent)
            reading.image = test::picture(320, 240, [](int x, int y) {
                const float v = 0.1f + 0.002f * float(x) + float((x * 7 + y * 13) % 11) * 0.01f;
                return test::Rgba{v, 0.8f * v, 0.6f * v, (x + y) % 5 == 0 ? 0.5f : 1.0f};
            });
        else
            reading.image = pixel::Image::fromBitmap(codes, pixel::ColorSpace::sRGB());
        NoiseReader reader(reading.loader());
        Grade grade;
        grade.exposure = 0.3;       // a step before the filter
        grade.contrastAmount = 20;  // and one after it
        if (c.crop) {
            grade.crop = Framing{};
            grade.crop->aspect = 1;
        }
        const GradeSnapshot snapshot = snapshotOf("a.jpg", grade);
        Source source;
        source.image = reading.image;
        // The order matters. The first three patches share a position and change just the amounts,
        // so what was kept for one can serve the next at a higher and then a lower reduction. The
        // pairs at (0, 0) and (1, 1) repeat this in opposite corners, where the picture's edge
        // cuts off the surroundings.
        const struct {
            double x, y, reduction, detail;
        } patches[] = {{0.5, 0.5, 30, 75}, {0.5, 0.5, 100, 0}, {0.5, 0.5, 50, 50}, {0, 0, 85, 45},
                       {0, 0, 10, 100}, {1, 1, 100, 0}, {1, 1, 64, 20}};
        for (const auto& p : patches) {
            const DetailPatch patch{p.x, p.y, 90, 70, p.reduction, p.detail, 0};
            const DetailPair pair = reader.render(snapshot, patch);
            // The rectangle comes from the pair's own full size, because a crop makes it differ
            // from 320 × 240.
            const pixel::Rect rect = patch.rect(pair.fullSize.width, pair.fullSize.height);
            // This static call has no reader behind it, and so nothing kept from earlier patches,
            // which makes it the reference for the reused input.
            const pixel::Bitmap whole = NoiseReader::renderPatch(
                NoiseReader::denoisedGrade(NoiseReader::baseGrade(grade), patch), source, snapshot, rect);
            EXPECT_EQ(maxDifference(pair.denoised, whole), 0) << c.name << " " << p.x << " " << p.reduction;
            EXPECT_GT(maxDifference(pair.denoised, pair.unfiltered), 0) << c.name << " " << p.reduction;
            EXPECT_EQ(reader.keepsFilterInput(), !c.crop) << c.name;
        }
    }
}

TEST(NoiseReader, ClipsLoadWithNeighboursAndCropsSetTheSize) {
    Reading reading;
    reading.neighbours = 2;
    NoiseReader reader(reading.loader());
    Grade grade;
    grade.crop = Framing{};
    grade.crop->aspect = 1;
    // At 500 × 500 the patch is larger than the picture, so it is cut to the whole cropped area
    // and its width equals the crop's.
    const DetailPair pair = reader.render(snapshotOf("c.mov", grade), DetailPatch{0.5, 0.5, 500, 500, 20, 60, 65});
    ASSERT_TRUE(reading.loaded);
    // The loader sees a temporal amount of 1, neither the patch's 65 nor the unset value of the
    // snapshot's grade. For the photo below it stays unset.
    EXPECT_EQ(reading.loaded->grade.temporalAmount, 1);
    EXPECT_EQ(pair.neighbourCount, 2);
    const pixel::Size cropped = cropSize(*grade.crop, 320, 240);
    EXPECT_EQ(pair.fullSize, cropped);
    EXPECT_EQ(pair.unfiltered.width(), int(cropped.width));

    Reading photo;
    NoiseReader still(photo.loader());
    still.render(snapshotOf("a.jpg"), DetailPatch{});
    EXPECT_FALSE(photo.loaded->grade.temporalAmount);
}

TEST(NoiseReader, FailuresSaySentences) {
    Reading reading;
    // The second argument answers whether the temporal filter is available; here it is not.
    NoiseReader missingKernel(reading.loader(), [] { return false; });
    // The inner catch checks the sentence and throws again, so that EXPECT_THROW still sees the
    // exception's type.
    EXPECT_THROW(
        {
            try {
                missingKernel.render(snapshotOf("c.mov"), DetailPatch{0.5, 0.5, 50, 50, 0, 50, 40});
            } catch (const Problem& p) {
                EXPECT_STREQ(p.what(), kTemporalUnavailable);
                throw;
            }
        },
        Problem);
    // Without temporal the missing kernel does not matter.
    EXPECT_NO_THROW(missingKernel.render(snapshotOf("c.mov"), DetailPatch{0.5, 0.5, 50, 50, 30, 50, 0}));

    NoiseReader empty([](const Frame&, double, double, const CancellationToken&) { return Source{}; });
    try {
        empty.render(snapshotOf("a.jpg"), DetailPatch{});
        ADD_FAILURE();
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), kNoSourcePixels);
    }

    // A loader's own message has to come through unchanged, and the reader must keep no source
    // after the failure.
    NoiseReader failing([](const Frame&, double, double, const CancellationToken&) -> Source {
        throw Problem("This photo can’t be opened.");
    });
    try {
        failing.render(snapshotOf("a.jpg"), DetailPatch{});
        ADD_FAILURE();
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), "This photo can’t be opened.");
    }
    EXPECT_FALSE(failing.holdsSource());

    // A patch outside any picture renders nothing.
    Source blank;
    try {
        NoiseReader::renderPatch(Grade{}, blank, snapshotOf("a.jpg"), pixel::Rect{0, 0, 10, 10});
        ADD_FAILURE();
    } catch (const Problem& p) {
        EXPECT_STREQ(p.what(), kDetailRenderFailed);
    }

    CancellationToken cancelled;
    cancelled.cancel();
    NoiseReader reader(reading.loader());
    EXPECT_THROW(reader.render(snapshotOf("a.jpg"), DetailPatch{}, cancelled), Cancelled);
}

TEST(NoiseReader, AStillDecodesWhileItsFirstPatchRendersAndABrokenOneFails) {
    // The default load draws a still while it decodes: the pair is the one a picture
    // decoded whole gives.
    const std::string photo = std::string(KELMO_TEST_DATA) + "/photos/recurser_Landscape_1.jpg";
    GradeSnapshot snapshot;
    snapshot.frame = Frame{Url::fromFilePath(photo)};
    const DetailPatch patch{0.5, 0.7, 300, 200, 85, 45, 0};
    NoiseReader streaming;
    NoiseReader whole([](const Frame& f, double edge, double position, const CancellationToken& cancel) {
        return Engine::loadSource(f, edge, position, cancel);
    });
    const DetailPair a = streaming.render(snapshot, patch), b = whole.render(snapshot, patch);
    EXPECT_EQ(a.fullSize, b.fullSize);
    EXPECT_EQ(maxDifference(a.unfiltered, b.unfiltered), 0);
    EXPECT_EQ(maxDifference(a.denoised, b.denoised), 0);
    EXPECT_TRUE(streaming.holdsSource());

    // A file cut short draws, but its pair ends with the open message and the source
    // is dropped, so the next render loads again.
    test::ScratchFolder folder;
    const auto bytes = test::readBytes(photo);
    test::writeBytes(folder.pathOf("half.jpg"), {bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)});
    snapshot.frame = Frame{Url::fromFilePath(folder.pathOf("half.jpg"))};
    NoiseReader broken;
    // The second attempt shows that nothing was kept from the first: the load count rises to 2.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        try {
            broken.render(snapshot, patch);
            ADD_FAILURE() << "a broken picture rendered";
        } catch (const Problem& problem) {
            EXPECT_EQ(std::string(problem.what()), stillOpenMessage("half.jpg"));
        }
        EXPECT_FALSE(broken.holdsSource());
        EXPECT_EQ(broken.loadCount(), std::size_t(attempt));
    }
}

TEST(NoiseDetailTask, WaitsThenKeepsOnlyTheCurrentPatchsPair) {
    ManualMainExecutor main;
    // Declared before the reader, the queue and the task, so it is destroyed after them; the
    // loader running on the queue's thread uses it.
    Reading reading;
    auto reader = std::make_shared<NoiseReader>(reading.loader());
    auto queue = QueueExecutor::serial("test.noise");
    NoiseDetailTask task(main, std::make_shared<const GradeSnapshot>(snapshotOf("a.jpg")), reader, queue);
    int changes = 0;
    task.setChanged([&] { ++changes; });

    DetailPatch patch{0.5, 0.5, 64, 48, 30, 60, 0};
    task.update(patch);
    // Runs what is due without moving time forward, so the delay has not passed.
    main.runPending();
    EXPECT_EQ(reading.loads.load(), 0);  // nothing before the 32 ms
    // A burst of changes renders only the last.
    patch.reduction = 40;
    task.update(patch);
    patch.reduction = 50;
    task.update(patch);
    main.advance(seconds(0.05));
    // The delay is over, but the render runs on another thread, so the test waits for its report
    // before it reads the pair.
    ASSERT_TRUE(main.runUntil([&] { return task.pair().has_value(); }));
    EXPECT_EQ(task.pair()->patch, patch);
    // One pair takes two renders, unfiltered and denoised; the patches with 30 and 40 were
    // replaced before the delay ended.
    EXPECT_EQ(reader->patchRenders(), 2u);
    EXPECT_EQ(reading.loads.load(), 1);

    // An apply failure shows until the next pair arrives.
    task.setMessage("Wait for previews to finish or select only available files.");
    EXPECT_TRUE(task.message());
    patch.reduction = 60;
    task.update(patch);
    main.advance(seconds(0.05));
    ASSERT_TRUE(main.runUntil([&] { return task.pair()->patch == patch; }));
    EXPECT_FALSE(task.message());
    // Two pairs and one message make three; further calls are allowed.
    EXPECT_GE(changes, 3);
}

TEST(NoiseDetailTask, AFailureKeepsThePairAndSetsTheMessage) {
    ManualMainExecutor main;
    Reading reading;
    auto reader = std::make_shared<NoiseReader>(reading.loader(), [] { return false; });
    NoiseDetailTask task(main, std::make_shared<const GradeSnapshot>(snapshotOf("c.mov")), reader,
                         QueueExecutor::serial("test.noise"));
    // Succeeds although the filter is missing, since the temporal amount is 0. This gives the pair
    // that must survive the failure below.
    task.update(DetailPatch{0.5, 0.5, 64, 48, 30, 60, 0});
    main.advance(seconds(0.05));
    ASSERT_TRUE(main.runUntil([&] { return task.pair().has_value(); }));
    // The temporal amount alone changes, from 0 to 50, and that now needs the missing filter.
    task.update(DetailPatch{0.5, 0.5, 64, 48, 30, 60, 50});
    main.advance(seconds(0.05));
    ASSERT_TRUE(main.runUntil([&] { return task.message().has_value(); }));
    EXPECT_EQ(*task.message(), kTemporalUnavailable);
    EXPECT_TRUE(task.pair());
}

}  // namespace
}  // namespace kelmo
