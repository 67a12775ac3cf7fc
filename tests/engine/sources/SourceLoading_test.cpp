/*
 * Loads still pictures, RAW files and clips from a scratch folder and checks what loadSource
 * returns. A typical test writes a file, wraps its URL in a Frame with frameOf, loads it at full
 * size (an edge of 0) or at a long edge, and compares sizes, colour space and a few rendered
 * pixels with values worked out here. Failures are compared as whole sentences through messageOf.
 * Loads that might block run on a second thread with a time limit. The clip tests share two clips
 * written once for the suite, while the poster wait tests swap in their own reading task and need
 * no file.
 */
#include "engine/sources/SourceLoading.h"

#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"
#include "support/PictureFiles.h"
#include "support/SourceChecks.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticDng.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmo {
namespace {

using Engine::loadSource;
using pixel::ColorSpace;
using pixel::Image;
using namespace test;  // the shared test helpers

// The picture rendered as linear float RGBA, top row first.
struct Pixels {
    pixel::Bitmap bitmap;
    int width() const { return bitmap.width(); }
    int height() const { return bitmap.height(); }
    // The row is read as packed floats, four to a pixel, so x = 15 starts at float 60. Nothing
    // here checks x or y against the size, so callers must pick points inside the picture.
    std::array<float, 4> at(int x, int y) const {
        const float* p = bitmap.row<float>(y) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
};

// Drawing is what decodes a lazily loaded picture, so a load that succeeded can still come out
// blank here.
Pixels render(const Image& image) { return {renderLinear(image)}; }

// The tolerance covers the three colour channels only. Alpha must be 1 within 1e-3 whatever the
// caller allows, so this suits opaque pictures alone.
void expectColour(const std::array<float, 4>& pixel, const std::array<double, 3>& linear, double tolerance,
                  const std::string& where) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pixel[k], linear[k], tolerance) << where << " channel " << k;
    EXPECT_NEAR(pixel[3], 1.0, 1e-3) << where;
}

// ---- Stills ---------------------------------------------------------------------------

// A 60 × 40 picture: the left half one colour, the right half another, with the top
// left 6 × 4 corner white so that turns and mirrors show.
constexpr int kW = 60, kH = 40;
// The three codes differ within each colour and between the two, so swapped channels fail as
// surely as swapped halves.
constexpr std::array<int, 3> kLeft = {200, 50, 20};
constexpr std::array<int, 3> kRight = {10, 120, 240};

// The corner is tested first because it lies inside the left half: (5, 3) is white, (6, 3) is
// kLeft and (30, 3) is kRight.
std::array<int, 3> codeAt(int x, int y) {
    if (x < 6 && y < 4) return {255, 255, 255};
    return x < kW / 2 ? kLeft : kRight;
}

// Gives 60 × 40 × 3 = 7,200 bytes, red, green and blue together for each pixel, with no padding
// between rows.
std::vector<std::uint8_t> rgb8() {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int v : codeAt(x, y)) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The codes are scaled to 0–1 before the sRGB curve is undone, so 255 becomes exactly 1, the value
// expected of the white corner.
std::array<double, 3> linearOf(const std::array<int, 3>& code) {
    return {srgbToLinear(code[0] / 255.0), srgbToLinear(code[1] / 255.0), srgbToLinear(code[2] / 255.0)};
}

// The 16-bit kinds are written from the same 8-bit codes as the others, so one set of expected
// colours serves all five.
enum class Kind { png8, png16, tiff8, tiff16, jpeg };

struct StillCase {
    Kind kind;
    // Also the name of the file on disk, so its extension reaches the loader through the URL.
    const char* name;
    double tolerance;  // JPEG compresses the colours a little
};

// Only the TIFF kinds use the orientation; for PNG and JPEG it is ignored. The tolerance is not
// read here, which is why callers that just need a file pass 0 for it.
void writeStill(const ScratchFolder& folder, const StillCase& c, std::optional<int> orientation = std::nullopt) {
    const std::vector<std::uint8_t> rgb = rgb8();
    const std::string path = folder.pathOf(c.name);
    switch (c.kind) {
    case Kind::png8:
    case Kind::png16:
        test::writeBytes(path, test::pngBytes(test::rgbPng(kW, kH, rgb, c.kind == Kind::png8 ? 8 : 16)));
        break;
    case Kind::tiff8:
    case Kind::tiff16: {
        test::TiffSpec spec = test::rgbTiff(kW, kH, rgb, c.kind == Kind::tiff8 ? 8 : 16);
        spec.orientation = orientation;
        test::writeTiff(path, spec);
        break;
    }
    case Kind::jpeg: test::writeBytes(path, test::jpegBytes(kW, kH, rgb, 100)); break;
    }
}

// Carries one StillCase to the test body, which runs once for each case in the instantiation
// below.
class StillKinds : public ::testing::TestWithParam<StillCase> {};

TEST_P(StillKinds, FullSizeAndFittedPicturesHoldTheLinearColours) {
    ScratchFolder folder;
    const StillCase& c = GetParam();
    writeStill(folder, c);
    const Frame frame = frameOf(folder.urlOf(c.name));

    // The third argument is a position in a clip and has no effect on the values checked here. A
    // still has no timeline, so duration, frame rate and time are all 0.
    const Source full = loadSource(frame, 0, 0);
    EXPECT_EQ(full.size, (pixel::Point{kW, kH}));
    EXPECT_EQ(full.image.extent(), (pixel::Rect{0, 0, kW, kH}));
    EXPECT_EQ(full.duration, 0);
    EXPECT_EQ(full.frameRate, 0);
    EXPECT_EQ(full.time, 0);
    EXPECT_TRUE(full.transform.isIdentity());
    EXPECT_TRUE(full.frames.empty());
    EXPECT_FALSE(full.temporal);
    // This has to be an ASSERT: the next line dereferences the colour space, and a plain EXPECT
    // would carry on into an empty one.
    ASSERT_TRUE(full.image.colorSpace());
    EXPECT_EQ(*full.image.colorSpace(), ColorSpace::sRGB());
    const Pixels fullPixels = render(full.image);
    // The sample points sit in the middle of each half, 15 pixels from the border at x = 30, so
    // blur from compression or resizing cannot mix the two colours.
    expectColour(fullPixels.at(15, 20), linearOf(kLeft), c.tolerance, "full left");
    expectColour(fullPixels.at(45, 20), linearOf(kRight), c.tolerance, "full right");
    // The corner gets three times the tolerance, 0.09 for the JPEG. JPEG codes blocks of 8 × 8
    // pixels, and the 6 × 4 white patch shares its block with the left colour, so errors spread
    // into it.
    expectColour(fullPixels.at(1, 1), {1, 1, 1}, 3 * c.tolerance, "full corner");

    // A long edge of 30 halves the picture to 30 × 20, while size goes on reporting the 60 × 40 of
    // the file. The colour space changes too: a fitted picture is already linear, where the full
    // one keeps its sRGB codes.
    const Source fitted = loadSource(frame, 30, 0);
    EXPECT_EQ(fitted.size, (pixel::Point{kW, kH}));
    EXPECT_EQ(fitted.image.extent(), (pixel::Rect{0, 0, 30, 20}));
    ASSERT_TRUE(fitted.image.colorSpace());
    EXPECT_EQ(*fitted.image.colorSpace(), ColorSpace::extendedLinearSRGB());
    const Pixels fittedPixels = render(fitted.image);
    // Half floats: about three decimal digits.
    expectColour(fittedPixels.at(7, 10), linearOf(kLeft), c.tolerance + 2e-3, "fitted left");
    expectColour(fittedPixels.at(22, 10), linearOf(kRight), c.tolerance + 2e-3, "fitted right");

    // A long edge beyond the picture never enlarges it.
    EXPECT_EQ(loadSource(frame, 500, 0).image.extent(), (pixel::Rect{0, 0, kW, kH}));
}

// The lossless kinds share one tight tolerance; only the JPEG needs a wide one. The names take in
// both TIFF spellings, tif and tiff.
INSTANTIATE_TEST_SUITE_P(Kinds, StillKinds,
                         ::testing::Values(StillCase{Kind::png8, "eight.png", 2e-3},
                                           StillCase{Kind::png16, "sixteen.png", 2e-3},
                                           StillCase{Kind::tiff8, "eight.tif", 2e-3},
                                           StillCase{Kind::tiff16, "sixteen.tiff", 2e-3},
                                           StillCase{Kind::jpeg, "photo.jpg", 0.03}));

TEST(StillLoading, OrientationTurnsThePictureUpright) {
    ScratchFolder folder;
    // Orientation 6: the stored picture is shown turned a quarter clockwise, so its
    // white top-left corner ends at the top right.
    writeStill(folder, {Kind::tiff8, "turned.tif", 0}, 6);
    const Frame frame = frameOf(folder.urlOf("turned.tif"));
    const Source full = loadSource(frame, 0, 0);
    // The size is that of the upright picture, so the stored 60 × 40 is reported as 40 × 60.
    EXPECT_EQ(full.size, (pixel::Point{kH, kW}));
    const Pixels pixels = render(full.image);
    // These stop the test on a wrong size, because the reads below index with kH and kW and would
    // otherwise fall outside the bitmap.
    ASSERT_EQ(pixels.width(), kH);
    ASSERT_EQ(pixels.height(), kW);
    // A clockwise quarter turn takes stored (x, y) to (39 − y, x). The white (0, 0) lands at (39,
    // 0), the stored bottom left (0, 39) at (0, 0), and the stored bottom right (59, 39) at (0,
    // 59).
    expectColour(pixels.at(kH - 1, 0), {1, 1, 1}, 2e-3, "turned corner");
    expectColour(pixels.at(0, 0), linearOf(kLeft), 2e-3, "turned top left");
    expectColour(pixels.at(0, kW - 1), linearOf(kRight), 2e-3, "turned bottom left");

    const Source fitted = loadSource(frame, 20, 0);
    EXPECT_EQ(fitted.size, (pixel::Point{kH, kW}));
    // The fit works on the turned sides: 40 × 20 / 60 = 13.33, which gives a width of 13.
    EXPECT_EQ(fitted.image.extent(), (pixel::Rect{0, 0, 13, 20}));
    const Pixels small = render(fitted.image);
    // The colours now meet at y = 10, so rows 4 and 16 lie well to either side, and x = 3 stays
    // clear of the white corner at the right.
    expectColour(small.at(3, 4), linearOf(kLeft), 0.01, "fitted top left");
    expectColour(small.at(3, 16), linearOf(kRight), 0.01, "fitted bottom left");
}

TEST(StillLoading, FittedSizesMatchTheLongEdgeFitOfTheWholePicture) {
    ScratchFolder folder;
    // JPEGs decode at a reduced scale first; the result must still be exactly the
    // size a fit of the full picture gives.
    struct Case { int w, h; double edge; };
    // Sides such as 1001 × 667 do not divide evenly, so a reduced decode has to round them and its
    // proportions shift a little. Fitting those rounded sides could miss by a pixel, hence the
    // comparison with a fit of the full ones.
    for (const Case c : {Case{1001, 667, 250}, Case{999, 1333, 160}, Case{640, 480, 333}, Case{257, 129, 64}}) {
        // A flat grey gives the middle pixel one right value at any reduction. The cast makes the
        // whole product a size_t.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.w) * c.h * 3, 90);
        // Each round overwrites the same file, so the size checks pass only if the load reads the
        // new bytes and not an earlier picture.
        test::writeBytes(folder.pathOf("sized.jpg"), test::jpegBytes(c.w, c.h, rgb));
        const Source source = loadSource(frameOf(folder.urlOf("sized.jpg")), c.edge, 0);
        const Engine::PixelSize expected = Engine::fitLongEdgeSize(c.w, c.h, c.edge);
        EXPECT_EQ(source.image.extent(), (pixel::Rect{0, 0, expected.width, expected.height})) << c.w << "x" << c.h;
        EXPECT_EQ(source.size, (pixel::Point{double(c.w), double(c.h)}));
        const Pixels pixels = render(source.image);
        expectColour(pixels.at(pixels.width() / 2, pixels.height() / 2), linearOf({90, 90, 90}), 0.01, "grey");
    }
}

TEST(StillLoading, SixThousandByFourThousandAtEighteenHundred) {
    ScratchFolder folder;
    // 72,000,000 bytes of samples, large enough to take the reduced decode through a picture of
    // camera size.
    std::vector<std::uint8_t> rgb(6000ull * 4000 * 3, 128);
    test::writeBytes(folder.pathOf("big.JPG"), test::jpegBytes(6000, 4000, rgb, 75));
    const Source source = loadSource(frameOf(folder.urlOf("big.JPG")), 1800, 0);
    EXPECT_EQ(source.image.extent(), (pixel::Rect{0, 0, 1800, 1200}));
    EXPECT_EQ(source.size, (pixel::Point{6000, 4000}));
    // A fitted picture costs 8 bytes a pixel, four channels of two-byte half floats: 17,280,000
    // bytes here.
    EXPECT_EQ(source.cacheCost(), 1800 * 1200 * 8);
}

TEST(StillLoading, FullSizeStaysLazyAndDecodesOnceForManyDraws) {
    ScratchFolder folder;
    // A header of 3,000 × 2,000 pixels with no pixel data: a full-size load reads
    // only the header, so it succeeds, and drawing it later finds the data broken
    // and draws nothing. Decoding it at a long edge fails at once.
    test::writeBytes(folder.pathOf("hollow.png"), test::pngClaiming(3000, 2000));
    const Frame hollow = frameOf(folder.urlOf("hollow.png"));
    const Source lazy = loadSource(hollow, 0, 0);
    EXPECT_EQ(lazy.size, (pixel::Point{3000, 2000}));
    EXPECT_EQ(lazy.image.extent(), (pixel::Rect{0, 0, 3000, 2000}));
    // Cropping first keeps the bitmap to 8 × 8 instead of 3000 × 2000. Zero alpha in every pixel
    // is how "draws nothing" shows.
    const Pixels drawn = render(lazy.image.cropped({0, 0, 8, 8}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(drawn.at(x, y)[3], 0);
    // Fitting needs the pixels at once, so the same file now fails inside loadSource, with the
    // open message.
    EXPECT_EQ(messageOf([&] { loadSource(hollow, 100, 0); }), openMessage("hollow.png"));

    // Many threads drawing parts of one lazy picture at once all see the pixels.
    writeStill(folder, {Kind::png8, "shared.png", 0});
    // Declared before the futures, so it is destroyed after them. A future from std::async waits
    // for its thread when destroyed, so no thread is left using this picture.
    const Source shared = loadSource(frameOf(folder.urlOf("shared.png")), 0, 0);
    std::vector<std::future<std::array<float, 4>>> draws;
    for (int i = 0; i < 8; ++i)
        draws.push_back(std::async(std::launch::async, [&shared, i] {
            const double x = i % 2 ? 45 : 15;
            return render(shared.image.cropped({x, 10, 1, 1})).at(0, 0);
        }));
    // Checked on the test's own thread, in the order of the draws. get also rethrows anything a
    // draw threw, so a failed draw cannot pass unnoticed.
    for (int i = 0; i < 8; ++i) expectColour(draws[i].get(), linearOf(i % 2 ? kRight : kLeft), 2e-3, "thread");
}

TEST(StillLoading, PicturesBeyondThePixelLimitsAreRefusedFromTheirHeader) {
    ScratchFolder folder;
    struct Case { const char* name; std::vector<std::uint8_t> bytes; };
    // The last case claims 65535 × 65535 = 4,294,836,225 pixels, more than a signed 32-bit count
    // can hold, so the area has to be worked out in a wider type.
    const Case cases[] = {
        {"wide.png", test::pngClaiming(70000, 10)},      // more than 65,535 a side
        {"tall.png", test::pngClaiming(10, 65536)},
        {"many.png", test::pngClaiming(20000, 15000)},   // 300,000,000 pixels
        {"wide.jpg", test::jpegClaiming(65535, 65535)},  // sides allowed, area not
    };
    for (const Case& c : cases) {
        test::writeBytes(folder.pathOf(c.name), c.bytes);
        // Both edges must be refused. The hollow picture above passed at edge 0 because only its
        // data was missing; here the claimed size itself is the reason, so even a lazy load fails.
        for (double edge : {0.0, 1800.0})
            EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf(c.name)), edge, 0); }), openMessage(c.name))
                << c.name << " at " << edge;
    }
}

TEST(StillLoading, UnsafeAndBrokenFilesGetTheOpenMessageWithoutBlocking) {
    ScratchFolder folder;
    writeStill(folder, {Kind::png8, "real.png", 0});
    // Opening a named pipe for reading normally waits until something opens it for writing, and
    // nothing here ever does. A plain open would hang.
    ASSERT_EQ(mkfifo(folder.pathOf("pipe.jpg").c_str(), 0600), 0);
    // The link leads to a picture that loads, so a refusal can only come from its being a link.
    ASSERT_EQ(symlink(folder.pathOf("real.png").c_str(), folder.pathOf("link.png").c_str()), 0);
    ASSERT_EQ(mkdir(folder.pathOf("folder.png").c_str(), 0700), 0);
    folder.write("garbage.png", std::string(300, 'x'));
    folder.write("empty.jpg", std::string());
    test::writeBytes(folder.pathOf("cut.jpg"), [] {
        auto bytes = test::jpegBytes(kW, kH, rgb8());
        bytes.resize(bytes.size() / 2);
        return bytes;
    }());

    for (const char* name : {"pipe.jpg", "link.png", "folder.png", "garbage.png", "empty.jpg", "missing.png"}) {
        for (double edge : {0.0, 100.0}) {
            // launch::async is needed for the time limit to work. A deferred task would not start,
            // and wait_for would report deferred instead of ready or a time-out.
            auto result = std::async(std::launch::async, [&] {
                return messageOf([&] { loadSource(frameOf(folder.urlOf(name)), edge, 0); });
            });
            ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready) << name << " blocked";
            EXPECT_EQ(result.get(), openMessage(name)) << name;
        }
    }
    // A picture whose data is cut short fails when it is decoded at a long edge.
    EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf("cut.jpg")), 30, 0); }), openMessage("cut.jpg"));
    // A URL that climbs out of its folder is never opened.
    const Url climbing = *Url::parse("file://" + folder.path() + "/sub/../real.png");
    // The message takes its name from the last part of the path, so it reads the same as for a
    // direct URL to real.png.
    EXPECT_EQ(messageOf([&] { loadSource(frameOf(climbing), 0, 0); }), openMessage("real.png"));
}

TEST(StillLoading, ExtensionsAreComparedInLowerCase) {
    ScratchFolder folder;
    writeStill(folder, {Kind::jpeg, "UPPER.JPG", 0});
    EXPECT_EQ(loadSource(frameOf(folder.urlOf("UPPER.JPG")), 0, 0).size, (pixel::Point{kW, kH}));
    // An extension outside every set is still tried as a picture.
    writeStill(folder, {Kind::png8, "picture.gif", 0});
    // The file holds PNG bytes under another extension. The height is 40 × 10 / 60 = 6.67 and
    // comes out as 6: the fit drops the fraction.
    EXPECT_EQ(loadSource(frameOf(folder.urlOf("picture.gif")), 10, 0).image.extent(), (pixel::Rect{0, 0, 10, 6}));
}

TEST(StillLoading, ACancelledLoadStopsBeforeDecoding) {
    ScratchFolder folder;
    writeStill(folder, {Kind::png8, "real.png", 0});
    // Cancelled before the call, so the outcome does not depend on timing. The load throws
    // Cancelled, a type of its own, which lets a caller tell a stop it asked for from a failure
    // with a message.
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(loadSource(frameOf(folder.urlOf("real.png")), 30, 0, cancel), Cancelled);
}

// ---- RAW files ----------------------------------------------------------------------

TEST(RawLoading, DevelopsAtFullSizeAndAtALongEdge) {
    ScratchFolder folder;
    test::SyntheticDngOptions options;
    options.width = 64;
    options.height = 48;
    // The upper-case extension also checks that RAW kinds are recognised whatever the case of
    // their letters.
    test::writeSyntheticDng(folder.pathOf("shot.DNG"), options);
    const Frame frame = frameOf(folder.urlOf("shot.DNG"));

    const Source full = loadSource(frame, 0, 0);
    EXPECT_EQ(full.size, (pixel::Point{64, 48}));
    EXPECT_EQ(full.image.extent(), (pixel::Rect{0, 0, 64, 48}));
    EXPECT_EQ(*full.image.colorSpace(), ColorSpace::sRGB());
    const Pixels fullPixels = render(full.image);
    // The expected values are linear light already, not sRGB codes, so they are not passed through
    // linearOf. The three points fall on differently coloured areas of the synthetic picture.
    expectColour(fullPixels.at(32, 10), {0.18, 0.18, 0.18}, 0.02, "raw grey");
    expectColour(fullPixels.at(14, 38), {0.50, 0.08, 0.04}, 0.03, "raw red");
    expectColour(fullPixels.at(50, 38), {0.05, 0.10, 0.45}, 0.03, "raw blue");

    // 48 × 20 / 64 is exactly 15, so no rounding is involved. The grey point (32, 10) of the full
    // picture moves to about (10, 3).
    const Source fitted = loadSource(frame, 20, 0);
    EXPECT_EQ(fitted.size, (pixel::Point{64, 48}));
    EXPECT_EQ(fitted.image.extent(), (pixel::Rect{0, 0, 20, 15}));
    EXPECT_EQ(*fitted.image.colorSpace(), ColorSpace::extendedLinearSRGB());
    const Pixels fittedPixels = render(fitted.image);
    expectColour(fittedPixels.at(10, 3), {0.18, 0.18, 0.18}, 0.02, "fitted grey");
    EXPECT_TRUE(fitted.frames.empty());
    EXPECT_FALSE(fitted.temporal);
}

TEST(RawLoading, OrientationSwapsTheDisplaySize) {
    ScratchFolder folder;
    test::SyntheticDngOptions options;
    // Width and height keep the defaults of the options, 64 × 48, which the turn swaps to 48 × 64.
    options.orientation = 6;
    test::writeSyntheticDng(folder.pathOf("turned.dng"), options);
    const Source source = loadSource(frameOf(folder.urlOf("turned.dng")), 0, 0);
    EXPECT_EQ(source.size, (pixel::Point{48, 64}));
    EXPECT_EQ(source.image.extent(), (pixel::Rect{0, 0, 48, 64}));
}

TEST(RawLoading, FailuresReportTheirSentences) {
    ScratchFolder folder;
    folder.write("broken.nef", std::string(4096, 'r'));
    folder.write("broken.rw2", std::string(4096, 'r'));
    ASSERT_EQ(mkfifo(folder.pathOf("pipe.cr3").c_str(), 0600), 0);
    // Builds the sentence in full, with the curly apostrophes the user sees, because the
    // comparison is exact.
    const auto develop = [](const std::string& name) {
        return "Couldn\u2019t develop " + name +
               ". Check your camera\u2019s RAW mode or convert a copy to DNG or 16-bit TIFF.";
    };
    // LibRaw's own sentence for a kind other than rw2, the open message for rw2.
    EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf("broken.nef")), 0, 0); }), develop("broken.nef"));
    EXPECT_EQ(messageOf([&] { loadSource(frameOf(folder.urlOf("broken.rw2")), 800, 0); }), openMessage("broken.rw2"));
    // Run on a second thread because of the pipe, as with the stills. The refusal reads
    // differently, though: a cr3 gets the develop sentence where pipe.jpg got the open message.
    auto pipe = std::async(std::launch::async,
                           [&] { return messageOf([&] { loadSource(frameOf(folder.urlOf("pipe.cr3")), 0, 0); }); });
    ASSERT_EQ(pipe.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(pipe.get(), develop("pipe.cr3"));
    // A URL the safe file check refuses gets the open message.
    const Url climbing = *Url::parse("file://" + folder.path() + "/x/../broken.nef");
    // The same file name gave the develop sentence above, so the URL is turned down before any
    // developing starts.
    EXPECT_EQ(messageOf([&] { loadSource(frameOf(climbing), 0, 0); }), openMessage("broken.nef"));
}

// ---- Clips ----------------------------------------------------------------------------

// Reads the frame number a synthetic clip's picture shows.
int frameNumberOf(const Image& image) {
    // The pixels are copied one by one because readFrameNumber takes a FloatRGBABuffer, not a
    // Bitmap. It serves full frames and frames fitted to 64 pixels alike, so the number has to
    // survive halving.
    const Pixels pixels = render(image);
    FloatRGBABuffer buffer(pixels.width(), pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const auto p = pixels.at(x, y);
            std::copy(p.begin(), p.end(), buffer.row(y) + 4 * x);
        }
    return test::readFrameNumber(buffer);
}

// 250 frames at 25 fps: ten seconds.
class ClipLoading : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the clips are encoded a single time. Tests
    // may add files to the folder but must leave these two as they are.
    static void SetUpTestSuite() {
        folder = new ScratchFolder;
        test::ClipOptions o;
        o.width = 128;
        o.height = 96;
        o.frames = 250;
        // Key frames come every 25 frames, so reaching frame 62 means decoding on from key frame
        // 50; seeking alone would show the wrong number.
        o.gop = 25;
        test::writeSyntheticClip(folder->pathOf("ten.mov"), o);
        // The same options are reused, so the second clip is still stored as 128 × 96 and only its
        // matrix and its length, now one second, differ.
        o.displayMatrix = TrackTransform::quarterTurns(1);
        o.frames = 25;
        test::writeSyntheticClip(folder->pathOf("turned.MP4"), o);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static Frame clip(const char* name) { return frameOf(folder->urlOf(name)); }

    // Static because SetUpTestSuite runs before any fixture object exists. It is valid only
    // between the set-up and tear-down of the suite, and clip depends on it.
    static ScratchFolder* folder;
};
ScratchFolder* ClipLoading::folder = nullptr;

TEST_F(ClipLoading, PosterTimesFollowThePositionButStopHalfAFrameBeforeTheEnd) {
    struct Case { double position, time; int number; };
    // Position 0.25 asks for 2.5 s, halfway through frame 62, which runs from 2.48 s to 2.52 s.
    // The time recorded is therefore 2.48.
    for (const Case c : {Case{1, 9.96, 249}, Case{0.5, 5.0, 125}, Case{0, 0, 0}, Case{0.25, 2.48, 62}}) {
        const Source source = loadSource(clip("ten.mov"), 0, c.position);
        // The requested time is 9.98 s for position 1: inside the last frame, which
        // starts at 9.96 s; the source records the time of the frame found.
        EXPECT_NEAR(source.time, c.time, 1e-6) << c.position;
        EXPECT_EQ(frameNumberOf(source.image), c.number) << c.position;
        EXPECT_DOUBLE_EQ(source.duration, 10.0);
        EXPECT_DOUBLE_EQ(source.frameRate, 25.0);
        EXPECT_EQ(source.size, (pixel::Point{128, 96}));
        EXPECT_TRUE(source.frames.empty());
        EXPECT_FALSE(source.temporal);
        ASSERT_TRUE(source.image.colorSpace());
        EXPECT_EQ(*source.image.colorSpace(), ColorSpace::rec709());
    }
    // The results follow the smaller of duration × position and duration − 0.5 / rate: at 25 fps
    // the limit is 10 − 0.02 = 9.98, and position 0.5 stays below it at 5.
    EXPECT_DOUBLE_EQ(Engine::posterTime(10, 25, 1), 9.98);
    EXPECT_DOUBLE_EQ(Engine::posterTime(10, 25, 0.5), 5.0);
    EXPECT_DOUBLE_EQ(Engine::posterTime(10, 25, 0), 0.0);
    // A frame rate below 1 counts as 1: never later than half a second before the end.
    EXPECT_DOUBLE_EQ(Engine::posterTime(10, 0, 1), 9.5);
    EXPECT_DOUBLE_EQ(Engine::posterTime(10, 0.5, 1), 9.5);
    EXPECT_DOUBLE_EQ(Engine::posterTime(0.2, 25, 1), 0.18);
    // Half a frame is longer than this clip, so the limit would be 0.01 − 0.02 = −0.01; the time
    // is raised to 0.
    EXPECT_DOUBLE_EQ(Engine::posterTime(0.01, 25, 1), 0.0);
}

TEST_F(ClipLoading, SizesFollowTheLongEdgeAndThePreferredTransform) {
    const Source small = loadSource(clip("ten.mov"), 64, 0.5);
    EXPECT_EQ(small.image.extent(), (pixel::Rect{0, 0, 64, 48}));
    EXPECT_EQ(small.size, (pixel::Point{128, 96}));
    EXPECT_EQ(small.cacheCost(), 64 * 48 * 8);

    // Stored as 128 × 96 and shown as 96 × 128, so the long edge applies to the height: 96 × 64 /
    // 128 = 48 wide.
    const Source turned = loadSource(clip("turned.MP4"), 64, 0);
    EXPECT_EQ(turned.size, (pixel::Point{96, 128}));
    EXPECT_EQ(turned.image.extent(), (pixel::Rect{0, 0, 48, 64}));
    const TrackTransform quarter = TrackTransform::quarterTurns(1);
    // The track's matrix is passed on in the source although the image already has its upright
    // extent.
    EXPECT_EQ(turned.transform, (pixel::Affine{quarter.a, quarter.b, quarter.c, quarter.d, quarter.tx, quarter.ty}));
    EXPECT_FALSE(turned.transform.isIdentity());
}

TEST_F(ClipLoading, TemporalDenoiseGathersTheNeighbourFramesInsideTheTrim) {
    struct Case {
        // A fraction of the whole ten seconds, not of the trim: 0.396 is 3.96 s, the start of
        // frame 99. A trim from 2 s to 4 s holds frames 50 to 99, because frame 100 starts at 4 s
        // and is already outside.
        double position;
        std::optional<ClipRange> trim;
        std::vector<int> neighbours;
    };
    const Case cases[] = {
        {0.5, std::nullopt, {124, 126}},  // previous first
        {0, std::nullopt, {1}},           // nothing before the start
        {1, std::nullopt, {248}},         // nothing after the last frame
        {0.396, ClipRange{2, 4}, {98}},   // frame 99 ends the trim
        {0.2, ClipRange{2, 4}, {51}},     // frame 50 starts it
    };
    for (const Case& c : cases) {
        Frame frame = clip("ten.mov");
        frame.grade.temporalAmount = 0.5;
        frame.trim = c.trim;
        const Source source = loadSource(frame, 64, c.position);
        EXPECT_TRUE(source.temporal);
        // Stops here on a wrong count, since the loop below indexes the frames by the expected
        // list.
        ASSERT_EQ(source.frames.size(), c.neighbours.size()) << c.position;
        for (std::size_t i = 0; i < c.neighbours.size(); ++i) {
            EXPECT_EQ(frameNumberOf(source.frames[i]), c.neighbours[i]) << c.position;
            // Neighbours have to match the main picture in size, or their pixels would not line up
            // with it.
            EXPECT_EQ(source.frames[i].extent(), source.image.extent());
        }
    }
    // A temporal amount of 0 asks for nothing.
    Frame off = clip("ten.mov");
    off.grade.temporalAmount = 0;
    const Source plain = loadSource(off, 64, 0.5);
    EXPECT_FALSE(plain.temporal);
    EXPECT_TRUE(plain.frames.empty());
}

TEST_F(ClipLoading, UnreadableClipsPassTheReadersSentenceOn) {
    folder->write("junk.mov", std::string(2000, 'j'));
    // Clips report the reader's own sentence, not the open message that stills get.
    EXPECT_EQ(messageOf([&] { loadSource(clip("junk.mov"), 0, 0); }),
              "\u201cjunk.mov\u201d isn\u2019t a movie that can be read. Choose a local MOV, MP4 or M4V file.");
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(loadSource(clip("ten.mov"), 0, 0, cancel), Cancelled);
}

TEST_F(ClipLoading, AClipsAlphaPlaneIsKeptAsStraightAlpha) {
    // FFV1 is lossless and 4:4:4 keeps colour at full resolution, so the two clips can be compared
    // pixel by pixel within a small tolerance.
    test::ClipOptions o{.codec = test::ClipCodec::ffv1,
                        .pattern = test::ClipPattern::bars75,
                        .pixels = FramePixelFormat::yuv444p,
                        .width = 64,
                        .height = 16,
                        .frames = 2};
    test::writeSyntheticClip(folder->pathOf("opaque.mov"), o);
    // Everything but the alpha stays the same, so the opaque clip supplies the colours expected of
    // this one.
    o.alpha = 0.25;
    test::writeSyntheticClip(folder->pathOf("alpha.mov"), o);

    const Pixels solid = render(loadSource(clip("opaque.mov"), 0, 0).image);
    const Pixels quarter = render(loadSource(clip("alpha.mov"), 32, 0).image);
    const Pixels quarterFull = render(loadSource(clip("alpha.mov"), 0, 0).image);
    for (const int x : {2, 20, 40, 60}) {
        const auto s = solid.at(x, 8), q = quarterFull.at(x, 8);
        // An alpha of 0.25 is 63.75 in 8 bits and is stored as 64, hence 64 / 255 and not 0.25.
        EXPECT_NEAR(q[3], 64.0 / 255, 1e-3) << x;
        // Drawn premultiplied, half floats: the colour weighed by its alpha.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(q[c], s[c] * q[3], 2e-3) << x << " channel " << c;
        // At a long edge of 32 the picture is 32 × 8, so (x, 8) of the full frame is found at (x /
        // 2, 4).
        const auto small = quarter.at(x / 2, 4);
        EXPECT_NEAR(small[3], 64.0 / 255, 1e-3) << x;
        EXPECT_LE(small[0], small[3] + 1e-3) << x;  // no colour brighter than its coverage allows
    }
}

TEST(PosterWait, AStalledReadEndsAfterTheTimeOutAndIsCancelled) {
    // Pins the default limit; the waits below set shorter ones so that the tests stay quick.
    EXPECT_EQ(Engine::kPosterTimeout, std::chrono::seconds(12));
    // The file need not exist, because the task below replaces the reading. The message is
    // expected to name only the last part of the path.
    const Frame frame = frameOf(Url::fromFilePath("/media/slow drive/A001.mov"));
    // Shared because the task can outlive the call that started it. A promise cannot be copied, so
    // holding it through a pointer also keeps the lambda copyable.
    auto cancelled = std::make_shared<std::promise<void>>();
    Engine::PosterWait wait;
    wait.timeout = std::chrono::milliseconds(200);
    // A read that hangs until it is cancelled, as on a stalled drive.
    wait.task = [cancelled](const std::shared_ptr<Engine::PosterResult>& box, const Frame&, double, double) {
        while (!box->cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancelled->set_value();
        box->result = std::make_exception_ptr(Cancelled{});
        box->ready.release();
    };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf([&] { Engine::posterWithTimeout(frame, 0, 0, CancellationToken::none(), wait); }),
              "Opening A001.mov timed out. Check drive access and retry, or choose the clip again using Add.");
    const auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the call waited its time out, the upper one that it did not wait
    // for the hanging task.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The task notices the cancellation on its own thread, possibly after the call has returned,
    // so this needs a wait of its own.
    EXPECT_EQ(cancelled->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(PosterWait, OutcomesOfTheTaskComeBackUnchanged) {
    const Frame frame = frameOf(Url::fromFilePath("/clips/a.mov"));
    Engine::PosterWait wait;
    wait.timeout = std::chrono::seconds(5);
    wait.task = [](const std::shared_ptr<Engine::PosterResult>& box, const Frame&, double, double) {
        // A task stores its outcome, an exception or a Source, and only then releases ready. The
        // other way round, the waiting thread could read the box before it was filled.
        box->result = std::make_exception_ptr(Problem(Engine::kMissingVideoTrackMessage));
        box->ready.release();
    };
    EXPECT_EQ(messageOf([&] { Engine::posterWithTimeout(frame, 0, 0, CancellationToken::none(), wait); }),
              "Missing video track.");

    wait.task = [](const std::shared_ptr<Engine::PosterResult>& box, const Frame&, double, double position) {
        Source source;
        // Returning the position as the time shows that the argument reached the task. 0.25 is
        // exact in binary, so plain equality is enough.
        source.time = position;
        box->result = std::move(source);
        box->ready.release();
    };
    EXPECT_EQ(Engine::posterWithTimeout(frame, 0, 0.25, CancellationToken::none(), wait).time, 0.25);

    // An outcome stored after the caller gave up goes nowhere. The task finishes only
    // once the wait has given up and cancelled it, however slowly the machine runs.
    std::atomic<bool> stored{false};
    wait.timeout = std::chrono::milliseconds(50);
    wait.task = [&stored](const std::shared_ptr<Engine::PosterResult>& box, const Frame&, double, double) {
        while (!box->cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        box->result = Source{};
        box->ready.release();
        // Set last, so a true value means that storing the outcome and releasing the box both went
        // through after the caller had left.
        stored = true;
    };
    EXPECT_EQ(messageOf([&] { Engine::posterWithTimeout(frame, 0, 0, CancellationToken::none(), wait); }),
              "Opening a.mov timed out. Check drive access and retry, or choose the clip again using Add.");
    // Allows up to 100 × 20 ms = 2 s, because the task ends on its own thread some time after the
    // call above has thrown.
    for (int i = 0; i < 100 && !stored; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(stored);
}

}  // namespace
}  // namespace kelmo
