/*
 * Checks RAW development from its separate rules up to whole files. The rule tests feed tables of
 * sizes, filter codes and multipliers straight to raw_rules. The fixture tests write a synthetic
 * DNG into a scratch folder, develop it and compare the means of small blocks with the sRGB values
 * of the scene. The refusal tests follow a failure by two routes: tryDevelopRaw returns a cause as
 * a value, while developRaw and developRawForSource throw with a sentence for the user.
 * rawThumbnail reports its failures differently again, as an empty result without a cause.
 */
#include "engine/sources/RawDevelop.h"

#include "support/BoxWriter.h"
#include "support/FailureText.h"
#include "support/SyntheticDng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmo {
namespace {

using test::DngPreview;
using test::messageOf;
using test::ScratchFolder;
using test::SyntheticDngOptions;
using test::writeSyntheticDng;

// sRGB encoding of a linear value, as a 16-bit sample.
double srgb16(double linear) {
    // A straight segment near black, then the power curve: 0.18 gives about 0.4614, or 30,235 of
    // 65,535. Nothing is clamped, so inputs should stay within 0 to 1.
    double e = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return e * 65535;
}

Url dataUrl(const std::string& name) { return Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/raw/" + name); }

// ---- the rules -------------------------------------------------------------------

TEST(RawRules, SensorSizeLimits) {
    // The side limit and the pixel limit work independently: 65,536 x 1 has few pixels but too
    // long a side, while 20,000 x 15,000 has acceptable sides but too many pixels. Zero and
    // negative sides are refused too.
    struct Case { int w, h; bool accepted; };
    const Case cases[] = {
        {6000, 4000, true},   {16000, 16000, true},  // exactly 256,000,000 pixels
        {20000, 15000, false},                        // 300,000,000 pixels
        {70000, 1000, false}, {65535, 1, true},       {65536, 1, false},
        {0, 0, false},        {1, 0, false},          {-5, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw_rules::sensorSizeAccepted(c.w, c.h), c.accepted) << c.w << " x " << c.h;
}

TEST(RawRules, HalfSizeOnlyForBayerPreviewsThatStayLargeEnough) {
    const unsigned bayer = 0x94949494u, xtrans = 9u;
    // Half size needs twice longEdge to fit the longer side: for 4,000 x 6,000 at 2,500, 5,000
    // exceeds the width but fits the height. A longEdge of 0 means full size and needs its own
    // check, since 2 x 0 would pass that comparison.
    struct Case { int colors; unsigned filters; int w, h; double longEdge; bool half; };
    const Case cases[] = {
        {3, bayer, 6000, 4000, 1800, true},    // 3,600 <= 6,000
        {3, bayer, 6000, 4000, 3500, false},   // 7,000 exceeds both sides
        {3, bayer, 6000, 4000, 3000, true},    // 6,000 is still "at most"
        {3, bayer, 4000, 6000, 2500, true},    // either side will do
        {3, bayer, 6000, 4000, 0, false},      // full size asked for
        {3, xtrans, 6000, 4000, 1800, false},  // not a regular Bayer pattern
        {3, 1000u, 6000, 4000, 1800, false},   // pattern code below 1001
        {4, bayer, 6000, 4000, 1800, false},   // four-colour sensor
        {3, bayer, 6001, 4000, 1800, false},   // odd width
        {3, bayer, 6000, 3999, 1800, false},   // odd height
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw_rules::halfSizeApplies(c.colors, c.filters, c.w, c.h, c.longEdge), c.half)
            << c.w << " x " << c.h << " at " << c.longEdge << " filters " << c.filters;
}

TEST(RawRules, Rw2BorderCutsOnlyThePanasonicSize) {
    // The factor is the reduction already applied, and the border shrinks with it: 4 pixels on
    // each side take 6,008 to 6,000, and 2 take 3,004 to 3,000. Extension, both sides and factor
    // must all agree, so 3,004 x 2,004 at factor 1 and 6,008 x 4,000 stay whole.
    struct Case { const char* ext; int w, h, factor, border; };
    const Case cases[] = {
        {"rw2", 6008, 4008, 1, 4}, {"rw2", 4008, 6008, 1, 4}, {"rw2", 3004, 2004, 2, 2},
        {"rw2", 2004, 3004, 2, 2}, {"dng", 6008, 4008, 1, 0}, {"rw2", 6000, 4000, 1, 0},
        {"rw2", 3004, 2004, 1, 0}, {"rw2", 6008, 4000, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(raw_rules::rw2Border(c.ext, c.w, c.h, c.factor), c.border)
            << c.ext << " " << c.w << " x " << c.h << " factor " << c.factor;
}

TEST(RawRules, WhiteBalanceFromCameraMultipliers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    using M = std::array<float, 4>;
    EXPECT_EQ(raw_rules::userMultipliers(M{2.1f, 1, 1.6f, 1}), (M{2.1f, 1, 1.6f, 1}));
    EXPECT_EQ(raw_rules::userMultipliers(M{2.1f, 1, 1.6f, 0}), (M{2.1f, 1, 1.6f, 1}));      // second green
    // An unusable fourth value is replaced by the second, here 1.2. A NaN left in place would fail
    // the comparison, because NaN is not equal to itself.
    EXPECT_EQ(raw_rules::userMultipliers(M{2.1f, 1.2f, 1.6f, nan}), (M{2.1f, 1.2f, 1.6f, 1.2f}));
    // Among the first three values nothing is filled in: a zero, NaN, infinite or negative one
    // there rejects the whole set.
    EXPECT_FALSE(raw_rules::userMultipliers(M{0, 0, 0, 0}));
    EXPECT_FALSE(raw_rules::userMultipliers(M{2, 1, nan, 1}));
    EXPECT_FALSE(raw_rules::userMultipliers(M{2, 1, inf, 1}));
    EXPECT_FALSE(raw_rules::userMultipliers(M{2, -1, 1.5f, 1}));
}

// ---- developing a synthetic DNG ----------------------------------------------------

class RawDevelopTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the tests can reuse names such as
    // scene.dng without meeting each other's files.
    ScratchFolder folder;

    // The content is a DNG whatever the name says, which lets a test choose the extension freely
    // and reach the rules that depend on it.
    Url writeDng(const std::string& name, const SyntheticDngOptions& options = {}) {
        writeSyntheticDng(folder.pathOf(name), options);
        return folder.urlOf(name);
    }

    // The sample means of a small block around a point (to average out demosaicing).
    static std::array<double, 3> meanAround(const RawBitmap16& b, int cx, int cy, int radius = 2) {
        // A radius of 2 averages 25 pixels. Coordinates are not checked, so the centre must lie at
        // least radius pixels inside the picture; the alpha sample is left out.
        std::array<double, 3> sum{};
        int n = 0;
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x) {
                const std::uint16_t* p = b.pixel(x, y);
                for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += p[k];
                ++n;
            }
        for (double& v : sum) v /= n;
        return sum;
    }

    // The default scene: grey above, red lower-left, blue lower-right.
    static void expectPatchColours(const RawBitmap16& b) {
        // Positions are fractions of the size, so one check serves both scales: the grey point is
        // (16, 12) at 64 x 48 and (8, 6) at 32 x 24.
        const auto grey = meanAround(b, b.width / 4, b.height / 4);
        const auto red = meanAround(b, b.width / 4, b.height * 3 / 4);
        const auto blue = meanAround(b, b.width * 3 / 4, b.height * 3 / 4);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(grey[static_cast<std::size_t>(k)], srgb16(0.18), 700) << k;
        EXPECT_NEAR(red[0], srgb16(0.50), 900);
        EXPECT_NEAR(red[1], srgb16(0.08), 900);
        EXPECT_NEAR(blue[2], srgb16(0.45), 900);
        // The weak channels of the two patches have no exact expectation, so they are held to less
        // than half of the strong one.
        EXPECT_GT(red[0], 2 * red[2]);
        EXPECT_GT(blue[2], 2 * blue[0]);
    }
};

TEST_F(RawDevelopTest, FullSizeDevelopmentKeepsSizeAndColour) {
    const Url url = writeDng("scene.dng");
    const RawDevelopment d = developRaw(url, 0);
    EXPECT_EQ(d.bitmap.width, 64);
    EXPECT_EQ(d.bitmap.height, 48);
    EXPECT_EQ(d.bitmap.samples.size(), 64u * 48u * 4u);
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);
    EXPECT_EQ(d.reductionFactor, 1);
    expectPatchColours(d.bitmap);
    // Alpha is every fourth sample. ASSERT stops at the first bad one instead of reporting up to
    // 3,072 failures.
    for (std::size_t i = 3; i < d.bitmap.samples.size(); i += 4) ASSERT_EQ(d.bitmap.samples[i], 65535);
    EXPECT_EQ(d.facts.make, "Kelmo");
    EXPECT_EQ(d.facts.model, "Synthetic Bayer");
    EXPECT_TRUE(d.facts.isDng);
    EXPECT_EQ(d.facts.rawWidth, 64);
}

TEST_F(RawDevelopTest, PreviewDevelopsAtHalfSizeWhenLargeEnough) {
    const Url url = writeDng("scene.dng");
    const RawDevelopment half = developRaw(url, 16);  // 32 <= 64
    EXPECT_EQ(half.reductionFactor, 2);
    EXPECT_EQ(half.bitmap.width, 32);
    EXPECT_EQ(half.bitmap.height, 24);
    EXPECT_EQ(half.width, 64);  // the full-scale size either way
    EXPECT_EQ(half.height, 48);
    expectPatchColours(half.bitmap);

    const RawDevelopment full = developRaw(url, 40);  // 80 exceeds both sides
    EXPECT_EQ(full.reductionFactor, 1);
    EXPECT_EQ(full.bitmap.width, 64);
    EXPECT_EQ(full.width, 64);
    EXPECT_EQ(full.height, 48);
}

TEST_F(RawDevelopTest, OrientationIsApplied) {
    SyntheticDngOptions options;
    options.orientation = 6;  // a quarter turn clockwise
    const Url url = writeDng("turned.dng", options);
    // 0 takes the full-size path and 16 the half-size one (32 <= 64), so the turn is checked on
    // both; the bitmap is 48 x 64, then 24 x 32.
    for (double longEdge : {0.0, 16.0}) {
        const RawDevelopment d = developRaw(url, longEdge);
        const int f = d.reductionFactor;
        EXPECT_EQ(d.bitmap.width, 48 / f);
        EXPECT_EQ(d.bitmap.height, 64 / f);
        EXPECT_EQ(d.width, 48);
        EXPECT_EQ(d.height, 64);
        // The red lower-left quarter of the sensor is now at the top left, the grey
        // upper half on the right.
        const auto topLeft = meanAround(d.bitmap, d.bitmap.width / 4, d.bitmap.height / 4, 1);
        const auto right = meanAround(d.bitmap, d.bitmap.width * 3 / 4, d.bitmap.height / 2, 1);
        EXPECT_GT(topLeft[0], 2 * topLeft[2]) << longEdge;
        EXPECT_NEAR(right[0], right[2], 700) << longEdge;
    }
}

TEST_F(RawDevelopTest, CameraWhiteBalanceIsApplied) {
    SyntheticDngOptions options;
    // This neutral calls for gains of 2, 1 and about 1.43. Without them the grey patch would not
    // come out with equal channels.
    options.asShotNeutral = {0.5, 1.0, 0.7};  // a warm light: the sensor saw less red and blue
    options.scene = [](int, int) { return test::LinearRgb{0.18, 0.18, 0.18}; };
    const Url url = writeDng("warm.dng", options);
    const RawDevelopment d = developRaw(url, 0);
    // The scene is uniform, so one 9 x 9 block is enough. Comparing channels with each other
    // checks the balance; comparing green with 0.18 checks that the overall level has not moved.
    const auto grey = meanAround(d.bitmap, 32, 24, 4);
    EXPECT_NEAR(grey[0], grey[1], 400);
    EXPECT_NEAR(grey[2], grey[1], 400);
    EXPECT_NEAR(grey[1], srgb16(0.18), 700);
}

TEST_F(RawDevelopTest, Rw2BorderIsCutFromPanasonicSizedPictures) {
    SyntheticDngOptions options;
    options.width = 6008;
    options.height = 4008;
    options.scene = [](int, int) { return test::LinearRgb{0.18, 0.18, 0.18}; };
    // The capitals matter: the border rule is tested with a lower-case "rw2", so this name also
    // checks that the extension is matched regardless of case.
    const Url rw2 = writeDng("P1000001.RW2", options);
    // The same file under a DNG name keeps its border.
    ASSERT_EQ(::link(folder.pathOf("P1000001.RW2").c_str(), folder.pathOf("same.dng").c_str()), 0);

    // 3,600 fits within 6,008, so the sensor develops to 3,004 x 2,004; cutting 2 pixels from each
    // side leaves 3,000 x 2,000, reported as 6,000 x 4,000 at full scale.
    const RawDevelopment cut = developRaw(rw2, 1800);
    EXPECT_EQ(cut.reductionFactor, 2);
    EXPECT_EQ(cut.bitmap.width, 3000);
    EXPECT_EQ(cut.bitmap.height, 2000);
    EXPECT_EQ(cut.width, 6000);
    EXPECT_EQ(cut.height, 4000);

    const RawDevelopment kept = developRaw(folder.urlOf("same.dng"), 1800);
    EXPECT_EQ(kept.bitmap.width, 3004);
    EXPECT_EQ(kept.width, 6008);
    EXPECT_EQ(kept.height, 4008);
    // The cut picture is the middle of the uncut one.
    EXPECT_EQ(std::vector<std::uint16_t>(cut.bitmap.pixel(0, 0), cut.bitmap.pixel(0, 0) + 4),
              std::vector<std::uint16_t>(kept.bitmap.pixel(2, 2), kept.bitmap.pixel(2, 2) + 4));

    // A full-size development of this sensor takes well over a second; cancelling
    // it while it runs stops it with Cancelled rather than a picture or a sentence.
    CancellationToken token;
    // The async policy forces a separate thread. With the default policy the work could be
    // deferred until get(), and cancel would then come before it had begun.
    auto run = std::async(std::launch::async, [&] { return developRaw(rw2, 0, token); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    token.cancel();
    // get() rethrows what the worker threw. A development that finished within the 50 ms wait
    // would return a picture and fail here, so the sensor has to stay large.
    EXPECT_THROW(run.get(), Cancelled);
}

TEST_F(RawDevelopTest, ConcurrentDevelopmentsAgree) {
    const Url url = writeDng("scene.dng");
    const RawDevelopment reference = developRaw(url, 0);
    std::vector<std::future<RawDevelopment>> runs;
    // Six developments overlap on one file, so decoder state shared between threads could show up
    // as a bitmap unlike the reference. The futures wait for their threads when destroyed, and
    // url, declared earlier, outlives them.
    for (int i = 0; i < 6; ++i) runs.push_back(std::async(std::launch::async, [&] { return developRaw(url, 0); }));
    for (auto& run : runs) EXPECT_EQ(run.get().bitmap, reference.bitmap);
}

TEST_F(RawDevelopTest, CancelledTokenStopsTheDevelopment) {
    const Url url = writeDng("scene.dng");
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(developRaw(url, 0, token), Cancelled);
    // Cancellation is not thrown here but looks the same as a missing preview; a caller that needs
    // to tell them apart has to ask the token.
    EXPECT_FALSE(rawThumbnail(url, 100, token));
}

// ---- refusals ------------------------------------------------------------------------

TEST(RawDevelopRefusal, BrokenFilesGiveTheSentence) {
    struct Case { const char* name; RawFailure cause; };
    const Case cases[] = {
        // Opens, unpacks without complaint, but its pixel data is missing: refused
        // rather than shown as an empty picture.
        {"exiv2_IMG_1361.dng", RawFailure::empty},
        {"exiv2_canon-powershot-s40.crw", RawFailure::undecodable},  // a stub that fails to unpack
        {"file-type_fixture-Leica-M10.dng", RawFailure::unopenable},  // truncated
        {"file-type_fixture.nef", RawFailure::unopenable},            // bare headers
        {"file-type_fixture.orf", RawFailure::unopenable},
        {"file-type_fixture.raf", RawFailure::unopenable},
        {"file-type_fixture.rw2", RawFailure::unopenable},
        {"exiv2_Canon-R6-pruned.CR3", RawFailure::unopenable},  // image data pruned away
        {"nom-exif_canon-r6.cr3", RawFailure::unopenable},
        {"file-type_fixture.cr3", RawFailure::unopenable},              // cut short
        {"file-type_fixture-sony-zv-e10.arw", RawFailure::unopenable},
    };
    for (const Case& c : cases) {
        const Url url = dataUrl(c.name);
        // The sentence is the same for each cause and changes only in the file name. The
        // apostrophes are typographic (U+2019), so a plain one in the message would not match.
        EXPECT_EQ(messageOf([&] { developRaw(url, 0); }),
                  std::string("Couldn\u2019t develop ") + c.name +
                      ". Check your camera\u2019s RAW mode or convert a copy to DNG or 16-bit TIFF.")
            << c.name;
        // The cause is visible only through this call. Asking for a preview size must give the
        // same cause as the table, not a different failure on the half-size path.
        const RawDevelopResult preview = tryDevelopRaw(url, 900);
        EXPECT_FALSE(preview.development) << c.name;
        EXPECT_EQ(preview.failure, c.cause) << c.name;
        EXPECT_FALSE(rawThumbnail(url, 152)) << c.name;
    }
}

TEST(RawDevelopRefusal, SourceLoadingWordsFailuresByCause) {
    const std::string open = "Couldn\u2019t open file-type_fixture.rw2. Check the file and your computer\u2019s camera or "
                             "codec support.";
    // An "rw2" file falls back to the open message; other kinds keep LibRaw's sentence.
    EXPECT_EQ(messageOf([&] { developRawForSource(dataUrl("file-type_fixture.rw2"), 0); }), open);
    EXPECT_EQ(messageOf([&] { developRawForSource(dataUrl("file-type_fixture.nef"), 0); }),
              "Couldn\u2019t develop file-type_fixture.nef. Check your camera\u2019s RAW mode or convert a copy to "
              "DNG or 16-bit TIFF.");
    // A URL that fails the safe file check.
    const auto unsafe = Url::parse("file:///tmp/../etc/shot.nef");
    // The parse has to succeed, so that the refusal comes from the file check and not from a
    // malformed URL. The message then names just the last part of the path, shot.nef.
    ASSERT_TRUE(unsafe);
    EXPECT_EQ(tryDevelopRaw(*unsafe, 0).failure, RawFailure::unsafeLocation);
    EXPECT_EQ(messageOf([&] { developRawForSource(*unsafe, 0); }),
              "Couldn\u2019t open shot.nef. Check the file and your computer\u2019s camera or codec support.");
}

TEST(RawDevelopRefusal, HugeSensorIsRefusedBeforeUnpacking) {
    ScratchFolder folder;
    // At four 16-bit samples a pixel, a bitmap of this size would need 2.4 GB, which is why the
    // refusal has to rest on the header's dimensions.
    test::writeHugeDngHeader(folder.pathOf("huge.dng"), 20000, 15000);  // 300,000,000 pixels
    const Url url = folder.urlOf("huge.dng");
    EXPECT_EQ(tryDevelopRaw(url, 0).failure, RawFailure::tooLarge);
    // A sensor that is too large is worded as a failure to open, although the file is a DNG and
    // other DNG failures give the develop sentence.
    EXPECT_EQ(messageOf([&] { developRawForSource(url, 0); }),
              "Couldn\u2019t open huge.dng. Check the file and your computer\u2019s camera or codec support.");
    EXPECT_FALSE(rawThumbnail(url, 152));
}

TEST_F(RawDevelopTest, OnlyRegularFilesOfRawKindsAreOpened) {
    const Url good = writeDng("scene.dng");
    // A link to a valid file, named directly.
    ASSERT_EQ(::symlink(folder.pathOf("scene.dng").c_str(), folder.pathOf("link.dng").c_str()), 0);
    // The link's target is valid, so this failure can come only from the link itself.
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("link.dng"), 0).failure, RawFailure::unopenable);
    // A named pipe must not block the open.
    ASSERT_EQ(::mkfifo(folder.pathOf("pipe.dng").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer. None comes here, so a plain blocking
    // open would hang the test instead of failing it.
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("pipe.dng"), 0).failure, RawFailure::unopenable);
    EXPECT_FALSE(rawThumbnail(folder.urlOf("pipe.dng"), 100));
    // A folder with a RAW name.
    std::filesystem::create_directory(folder.pathOf("folder.dng"));
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("folder.dng"), 0).failure, RawFailure::unopenable);
    // A valid DNG under a name that is not a RAW kind.
    ASSERT_EQ(::link(folder.pathOf("scene.dng").c_str(), folder.pathOf("scene.tiff").c_str()), 0);
    // A hard link, unlike the symbolic one above, is a regular file with the same content, so the
    // name alone decides this refusal.
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("scene.tiff"), 0).failure, RawFailure::notRawKind);
    // A missing file.
    EXPECT_EQ(tryDevelopRaw(folder.urlOf("missing.dng"), 0).failure, RawFailure::unopenable);
    // Capitals in the extension are still a RAW kind.
    ASSERT_EQ(::link(folder.pathOf("scene.dng").c_str(), folder.pathOf("SCENE.DNG").c_str()), 0);
    // Both spellings exist side by side, so the scratch folder must be on a case-sensitive file
    // system for the link above to succeed.
    EXPECT_TRUE(tryDevelopRaw(folder.urlOf("SCENE.DNG"), 0).development);
    EXPECT_TRUE(tryDevelopRaw(good, 0).development);
}

// ---- embedded previews -----------------------------------------------------------------

TEST_F(RawDevelopTest, JpegPreviewIsDecodedAtTheRequestedSize) {
    SyntheticDngOptions options;
    options.preview = DngPreview::jpeg;
    const Url url = writeDng("preview.dng", options);  // 32 x 24 preview

    const auto small = rawThumbnail(url, 16);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 16);
    EXPECT_EQ(small->height, 12);
    // Column 3, row 9 of 16 x 12 lies in the red lower-left quarter. Linear 0.50 encodes to about
    // 188 of 255, so a limit of 150 leaves room for JPEG loss and scaling.
    const std::uint8_t* red = small->pixel(3, 9);
    EXPECT_GT(red[0], 150);
    EXPECT_LT(red[2], 100);
    const std::uint8_t* grey = small->pixel(8, 2);
    EXPECT_NEAR(grey[0], 118, 12);  // sRGB of 18 %
    EXPECT_NEAR(grey[2], 118, 12);
    EXPECT_EQ(grey[3], 255);

    const auto large = rawThumbnail(url, 1000);  // never enlarged
    ASSERT_TRUE(large);
    EXPECT_EQ(large->width, 32);
    EXPECT_EQ(large->height, 24);

    // Zero means no thumbnail here, whereas developRaw takes 0 as a request for full size.
    EXPECT_FALSE(rawThumbnail(url, 0));
    EXPECT_FALSE(rawThumbnail(url, -3));
}

TEST_F(RawDevelopTest, PreviewFollowsTheFileOrientation) {
    SyntheticDngOptions options;
    options.preview = DngPreview::jpeg;
    options.orientation = 6;
    const Url url = writeDng("turned.dng", options);
    const auto thumb = rawThumbnail(url, 16);
    ASSERT_TRUE(thumb);
    // The 32 x 24 preview becomes 24 x 32 once turned, and fitting its long side to 16 gives 12 x
    // 16.
    EXPECT_EQ(thumb->width, 12);
    EXPECT_EQ(thumb->height, 16);
    const std::uint8_t* topLeft = thumb->pixel(2, 3);  // the red quarter turned up
    EXPECT_GT(topLeft[0], 150);
    EXPECT_LT(topLeft[2], 100);
}

TEST_F(RawDevelopTest, FileWithoutJpegPreviewGivesNoThumbnail) {
    // No preview at all, and a preview stored as a bitmap rather than a JPEG.
    for (DngPreview kind : {DngPreview::none, DngPreview::rgb8}) {
        SyntheticDngOptions options;
        options.preview = kind;
        const Url url = writeDng("plain.dng", options);
        // The sensor data is still there to develop, so an empty result shows that rawThumbnail
        // does not fall back to developing it.
        EXPECT_FALSE(rawThumbnail(url, 100)) << static_cast<int>(kind);
    }
}

}  // namespace
}  // namespace kelmo
