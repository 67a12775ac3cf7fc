/*
 * Writes photos through Engine::writeStill and reads the files back as metadata, file facts and
 * pixels, with lcms2 judging the embedded profile. The fixture opens the scratch folder once, and
 * its write() passes on that descriptor, the name and the full path, collecting progress in
 * `reported`, which grows over the writes of a test. Pixel tests develop the same frame as one
 * whole picture and compare: 16-bit TIFF sample for sample, JPEG by a noise threshold or against
 * the same coder given the whole render. The last tests cover the read-back check and the messages
 * of failed writes.
 */
#include "delivery/StillWriter.h"

#include "DeliveryFixtures.h"
#include "engine/cameras/CameraConversion.h"
#include "platform/files/FileDescriptor.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillEncoder.h"
#include "support/FailureText.h"
#include "records/FileKinds.h"
#include "support/SyntheticDng.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

namespace kelmo {
namespace {

// Checks an embedded profile, read by lcms2, against IEC 61966-2.1: its description,
// each channel's curve against the sRGB formula, and the primaries (as D50 colorants).
void expectStandardSRGB(const std::vector<std::uint8_t>& icc) {
    // The tags read below belong to this profile: they must not be freed here, nor used once it is
    // closed.
    cmsHPROFILE profile = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    ASSERT_NE(profile, nullptr);
    char description[64] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description, sizeof description);
    EXPECT_STREQ(description, "sRGB IEC61966-2.1");
    // The standard's decoding: a straight line up to 0.04045 and a power curve above. For 0.5 it
    // gives (0.555 / 1.055)^2.4 ≈ 0.2140, which the next check confirms before the formula is used
    // to judge the profile.
    const auto decoded = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    EXPECT_NEAR(decoded(0.5), 0.2140, 0.00005);
    // XYZ of each primary adapted to D50. The three add up to the white point, about 0.9643,
    // 1.0000, 0.8251, which is a quick test for a mistyped number.
    const struct {
        cmsTagSignature curve, colorant;
        cmsCIEXYZ xyz;
    } channels[] = {
        {cmsSigRedTRCTag, cmsSigRedColorantTag, {0.4361, 0.2225, 0.0139}},
        {cmsSigGreenTRCTag, cmsSigGreenColorantTag, {0.3851, 0.7169, 0.0971}},
        {cmsSigBlueTRCTag, cmsSigBlueColorantTag, {0.1431, 0.0606, 0.7141}},
    };
    for (const auto& c : channels) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, c.curve));
        ASSERT_NE(curve, nullptr);
        // 0.02 and 0.04 lie on the straight part (0.02 / 12.92 ≈ 0.00155), the others on the
        // curve, so a profile with a plain 2.2 power curve would fail.
        for (const double code : {0.02, 0.04, 0.2, 0.5, 0.8, 1.0})
            EXPECT_NEAR(cmsEvalToneCurveFloat(curve, float(code)), decoded(code), 0.00005) << code;
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, c.colorant));
        ASSERT_NE(xyz, nullptr);
        EXPECT_NEAR(xyz->X, c.xyz.X, 0.0005);
        EXPECT_NEAR(xyz->Y, c.xyz.Y, 0.0005);
        EXPECT_NEAR(xyz->Z, c.xyz.Z, 0.0005);
    }
    cmsCloseProfile(profile);
}

struct StillWriting : ::testing::Test {
    test::ScratchFolder scratch;
    // Depends on `scratch`, which is declared first and so is made before it and destroyed after
    // it.
    FileDescriptor folder{::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY)};
    std::shared_ptr<Heartbeat> heartbeat = Heartbeat::make();
    std::vector<double> reported;
    Engine::CubeLibrary library;

    // Writes `item` as `name` in the scratch folder; the file's path.
    std::string write(const Frame& item, const std::string& name, LongEdge edge = std::nullopt,
                      const CancellationToken& cancel = CancellationToken::none()) {
        const std::string extension = lowercaseExtension(name);
        // The file is created under `folder` by name and read back by the full path, so here the
        // two must agree; a test below sets them apart on purpose.
        Engine::writeStill(item, library, edge, extension, {folder.get(), name, scratch.pathOf(name)}, *heartbeat,
                           [this](double p) { reported.push_back(p); }, cancel);
        return scratch.pathOf(name);
    }
};

TEST_F(StillWriting, BothFormatsKeepOnlyTheDatesUprightAndInSRGB) {
    // Stored turned a quarter (orientation 6): the written photo is upright, and says so.
    const Frame item{test::writeCameraJpeg(scratch, "source.jpg", 60, 40, 6)};
    const std::set<std::string> expected = test::exportedMetadataKeys();
    for (const char* name : {"out.jpg", "out.tif", "out.jpeg", "out.tiff"}) {
        SCOPED_TRACE(name);
        const std::string path = write(item, name);
        EXPECT_EQ(test::metadataKeys(path), expected);
        const StillInfo info = readStillInfo(Url::fromFilePath(path));
        EXPECT_EQ(info.dates, test::cameraDates());
        EXPECT_EQ(info.orientation, 1);
        EXPECT_EQ(info.icc, standardProfile(StandardProfile::sRGB));
        expectStandardSRGB(info.icc);
        // 60 × 40 stored and turned a quarter gives 40 × 60, with the turn already in the pixels;
        // hence orientation 1.
        EXPECT_EQ(info.width, 40);
        EXPECT_EQ(info.height, 60);
        // Matches both .tif and .tiff, the two spellings written with 16 bits.
        const bool tiff = std::string(name).find(".tif") != std::string::npos;
        EXPECT_EQ(info.format, tiff ? StillFileType::tiff : StillFileType::jpeg);
        EXPECT_EQ(info.bitsPerSample, tiff ? 16 : 8);
    }
}

TEST_F(StillWriting, PhotosAreScaledToTheLongEdgeAndNeverEnlarged) {
    const Frame item{test::writeCameraJpeg(scratch, "big.jpg", 4000, 3000)};
    struct Case {
        LongEdge edge;
        int width, height;
    };
    // Names the files and counts the writes: 4 after the loop, and 5 progress reports once the
    // square is written.
    int index = 0;
    // At 2048 the height is 3000 × 2048 / 4000 = 1536. An edge of 6000 exceeds the picture and
    // leaves it at full size, just as having no edge does.
    for (const Case& c : {Case{2048, 2048, 1536}, Case{6000, 4000, 3000}, Case{std::nullopt, 4000, 3000},
                          Case{128, 128, 96}}) {
        const std::string path = write(item, "out" + std::to_string(index++) + ".jpg", c.edge);
        const StillInfo info = readStillInfo(Url::fromFilePath(path));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
    // A crop is sized from the crop: the square of a 4000 × 3000 picture at 2048.
    Frame cropped = item;
    // The square is 3000 × 3000, still above 2048, so both sides come out at 2048. Sized from the
    // full picture, the short side would be 1536.
    Framing square;
    square.aspect = 1;
    cropped.grade.crop = square;
    const StillInfo info = readStillInfo(Url::fromFilePath(write(cropped, "square.jpg", 2048)));
    EXPECT_EQ(info.width, 2048);
    EXPECT_EQ(info.height, 2048);
    // Progress: once, after the load.
    EXPECT_EQ(reported, std::vector<double>(index + 1, Engine::kStillLoadedProgress));
}

TEST_F(StillWriting, AtFullSizeTheFileIsTheDevelopedPicture) {
    // A graded picture taller than a strip, so the strips and their order count.
    Frame item{test::writeCameraJpeg(scratch, "graded.jpg", 333, 700)};
    item.grade.exposure = 0.4;
    item.grade.warmth = 15;
    item.grade.contrastAmount = 20;
    item.grade.look = "Chrome";
    item.grade.mix = 0.8;
    // Develops the picture in one go, as the yardstick for a file written strip by strip.
    const pixel::Bitmap reference = test::developedReference(item, library);

    const StillPixels tiff = decodeStill(Url::fromFilePath(write(item, "full.tif")));
    ASSERT_EQ(tiff.layout(), PixelLayout::rgba16);
    ASSERT_EQ(tiff.width, reference.width());
    ASSERT_EQ(tiff.height, reference.height());
    // Counts unequal samples over red, green and blue; each pixel has four 16-bit samples and the
    // fourth is skipped. One total is checked at the end instead of a failure for every sample.
    std::size_t differing = 0;
    for (int y = 0; y < tiff.height; ++y)
        for (int x = 0; x < tiff.width; ++x)
            for (int c = 0; c < 3; ++c)
                differing += tiff.as<std::uint16_t>()[(std::size_t(y) * tiff.width + x) * 4 + c] !=
                             reference.row<std::uint16_t>(y)[4 * x + c];
    EXPECT_EQ(differing, 0u);

    const StillPixels jpeg = decodeStill(Url::fromFilePath(write(item, "full.jpg")));
    ASSERT_EQ(jpeg.width, reference.width());
    // JPEG loses detail, so a signal-to-noise floor takes the place of equality.
    EXPECT_GE(test::psnr8(jpeg, reference), 40);
}

// The pixels of a written photo, samples in order (alpha left out).
std::vector<int> colourSamples(const StillPixels& p) {
    // Both depths are widened to int and put row after row, so two lists are equal only if every
    // colour sample is, and a different pixel count shows as a different length.
    std::vector<int> out;
    const std::size_t n = std::size_t(p.width) * p.height;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t c = 0; c < 3; ++c)
            out.push_back(p.layout() == PixelLayout::rgba16 ? p.as<std::uint16_t>()[4 * i + c]
                                                            : p.as<std::uint8_t>()[4 * i + c]);
    return out;
}

TEST_F(StillWriting, StripsOfAStreamedSourceStitchIntoThePictureDecodedWhole) {
    // A tall picture whose height is a multiple of neither the strip nor the decoded
    // block: the writer releases the source's rows as its strips go down while the
    // decode runs ahead. Every case must give exactly what the recipe gives over the
    // source decoded whole: TIFF sample for sample, JPEG pixel for pixel against the
    // same coder fed the whole render.
    constexpr int kWidth = 150, kHeight = 7 * Engine::kStillStripRows + 69;
    const Framing cropped{.aspect = 1, .zoom = 1.6, .centerX = 0.4, .centerY = 0.7};
    const Framing straightened{.zoom = 1.2, .angle = 8, .centerY = 0.35};
    struct Case {
        const char* name;
        int orientation;  // stored turned: decoded whole, then turned
        std::optional<Framing> crop;
        LongEdge edge;
        std::optional<double> reduction;  // a neighbourhood filter: drawn in tiles
    };
    // The cases change which source rows a strip needs: a crop leaves rows out, straightening by
    // 8° slants them across the strip, scaling down draws on several for one, and the noise filter
    // also needs neighbours. The mixed cases combine these.
    const std::vector<Case> cases = {
        {"full size", 1, std::nullopt, std::nullopt},
        {"cropped", 1, cropped, std::nullopt},
        {"straightened", 1, straightened, std::nullopt},
        {"scaled down", 1, std::nullopt, 700},
        {"cropped and scaled", 1, cropped, 333},
        {"turned a quarter", 6, std::nullopt, std::nullopt},
        {"turned a half and cropped", 3, cropped, std::nullopt},
        {"noise reduced", 1, std::nullopt, std::nullopt, 40},
        {"noise reduced, straightened and scaled", 1, straightened, 900, 60},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Orientations 5 to 8 swap the sides, so the stored picture is made kHeight wide and
        // kWidth high; upright it is again 150 wide and tall. Orientation 3 is a half turn and
        // keeps the sides.
        const bool quarter = c.orientation >= 5;
        Frame item{test::writeCameraJpeg(scratch, "source" + std::to_string(i) + ".jpg", quarter ? kHeight : kWidth,
                                         quarter ? kWidth : kHeight, c.orientation)};
        item.grade.exposure = 0.3;
        item.grade.crop = c.crop;
        item.grade.reduction = c.reduction;

        // The yardstick is the same recipe over the whole source: develop with the crop, work out
        // the size from what is left, then scale. Sizing before the crop would give other
        // dimensions.
        const Source whole = Engine::loadSource(item, 0, 0);
        const pixel::Image developed = Engine::develop(whole.image, item.grade, library, {}, std::nullopt, 0);
        const Engine::PixelSize size = stillOutputSize(developed.extent().width, developed.extent().height, c.edge);
        const pixel::Image sized = Engine::resizeImage(developed, int(size.width), int(size.height));
        // Called with 16 bits for the TIFF and with 8 for the JPEG, both from the same sized
        // image.
        const auto reference = [&](pixel::PixelFormat format) {
            return Engine::rasterContext().render(sized, sized.extent(), format, pixel::ColorSpace::sRGB());
        };

        const StillPixels tiff = decodeStill(Url::fromFilePath(write(item, "tall" + std::to_string(i) + ".tif", c.edge)));
        const pixel::Bitmap wide = reference(pixel::PixelFormat::RGBA16);
        ASSERT_EQ(tiff.width, wide.width());
        ASSERT_EQ(tiff.height, wide.height());
        StillPixels expected = StillPixels::allocate(wide.width(), wide.height(), PixelLayout::rgba16);
        // Copied row by row, so nothing rests on how far apart the bitmap's rows lie; 8 bytes are
        // the four 16-bit samples of a pixel.
        for (int y = 0; y < wide.height(); ++y)
            std::memcpy(expected.as<std::uint16_t>().data() + std::size_t(y) * wide.width() * 4, wide.row<std::uint16_t>(y),
                        std::size_t(wide.width()) * 8);
        EXPECT_TRUE(colourSamples(tiff) == colourSamples(expected));

        const std::string jpeg = write(item, "tall" + std::to_string(i) + ".jpg", c.edge);
        const std::string coded = scratch.pathOf("whole" + std::to_string(i) + ".jpg");
        const FileDescriptor out(::open(coded.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        // The coder gets the whole render with the same profile and the source's dates. Both files
        // are then decoded, so the loss is the same on each side and a difference points to the
        // strips.
        ASSERT_TRUE(encodeStill(reference(pixel::PixelFormat::RGBA8),
                                {StillFileType::jpeg, standardProfile(StandardProfile::sRGB), whole.dates}, out.get()));
        EXPECT_TRUE(colourSamples(decodeStill(Url::fromFilePath(jpeg))) ==
                    colourSamples(decodeStill(Url::fromFilePath(coded))));
        // The same file facts either way: upright, sRGB, the capture dates.
        const StillInfo info = readStillInfo(Url::fromFilePath(jpeg));
        EXPECT_EQ(info.orientation, 1);
        EXPECT_EQ(info.icc, standardProfile(StandardProfile::sRGB));
        EXPECT_EQ(info.dates, test::cameraDates());
        EXPECT_EQ(test::metadataKeys(jpeg), test::exportedMetadataKeys());
    }
}

TEST_F(StillWriting, RawFilesKeepTheirDates) {
    test::SyntheticDngOptions options;
    options.width = 96;
    options.height = 64;
    options.dates = test::cameraDates();
    test::writeSyntheticDng(scratch.pathOf("shot.dng"), options);
    const Frame item{scratch.urlOf("shot.dng")};
    for (const char* name : {"raw.jpg", "raw.tif"}) {
        const StillInfo info = readStillInfo(Url::fromFilePath(write(item, name)));
        EXPECT_EQ(info.dates, test::cameraDates()) << name;
        EXPECT_EQ(info.width, 96) << name;
    }
    // One report for each write; the literal pins the number that the scaling test takes from
    // kStillLoadedProgress.
    EXPECT_EQ(reported, (std::vector<double>{0.55, 0.55}));
}

TEST_F(StillWriting, TheReadBackRefusesAnotherDepthOrSize) {
    const Frame item{test::writeCameraJpeg(scratch, "source.jpg", 30, 20)};
    const std::string jpeg = write(item, "out.jpg");
    const std::string tiff = write(item, "out.tif");
    // The matching calls come first: one that threw would fail the test, which shows that the
    // check does not simply refuse everything.
    Engine::verifyWrittenStill(jpeg, 30, 20, StillFileType::jpeg);
    Engine::verifyWrittenStill(tiff, 30, 20, StillFileType::tiff);
    // An 8-bit TIFF where a 16-bit one was written.
    test::writeTiff(scratch.pathOf("eight.tif"), test::rgbTiff(30, 20, test::photoLikeRgb(30, 20, 1), 8));
    const auto check = [](const std::string& path, int w, int h, StillFileType type) {
        return test::messageOf([&] { Engine::verifyWrittenStill(path, w, h, type); });
    };
    // The size of 30 × 20 is right here, so the depth alone gets the file refused.
    EXPECT_EQ(check(scratch.pathOf("eight.tif"), 30, 20, StillFileType::tiff), Engine::kFailedCheckMessage);
    EXPECT_EQ(check(jpeg, 30, 20, StillFileType::tiff), Engine::kFailedCheckMessage);   // 8 bits
    EXPECT_EQ(check(tiff, 30, 20, StillFileType::jpeg), Engine::kFailedCheckMessage);   // 16 bits
    EXPECT_EQ(check(jpeg, 31, 20, StillFileType::jpeg), Engine::kFailedCheckMessage);
    EXPECT_EQ(check(jpeg, 30, 19, StillFileType::jpeg), Engine::kFailedCheckMessage);
    // A file that is not there gives the same message as one that does not match.
    EXPECT_EQ(check(scratch.pathOf("missing.jpg"), 30, 20, StillFileType::jpeg), Engine::kFailedCheckMessage);
}

TEST_F(StillWriting, TheWrittenFileIsReadBackBeforeItCounts) {
    // The staged file's path names a decoy: a smaller JPEG than the photo written.
    const Frame item{test::writeCameraJpeg(scratch, "source.jpg", 30, 20)};
    test::writeCameraJpeg(scratch, "decoy.jpg", 12, 8);
    for (const char* name : {"staged.jpg", "staged.tif"}) {
        EXPECT_EQ(test::messageOf([&] {
                      // The photo goes out as `name` in the folder, but the path handed over for
                      // the read-back is the decoy, 12 × 8 instead of 30 × 20. A check that relied
                      // on the figures the writer already holds would not fail.
                      Engine::writeStill(item, library, std::nullopt, lowercaseExtension(name),
                                         {folder.get(), name, scratch.pathOf("decoy.jpg")}, *heartbeat, {});
                  }),
                  "The exported image failed its size or color-depth check.")
            << name;
        EXPECT_TRUE(std::filesystem::exists(scratch.pathOf(name))) << name;  // written, then refused
    }
}

TEST_F(StillWriting, FailuresKeepTheirSentences) {
    scratch.write("broken.jpg", "not a picture at all");
    EXPECT_EQ(test::messageOf([&] { write(Frame{scratch.urlOf("broken.jpg")}, "a.jpg"); }),
              test::openMessage("broken.jpg"));
    EXPECT_TRUE(reported.empty());  // nothing loaded, nothing reported

    // A whole header over picture data cut short: the broken pixels are found while the
    // file is written, and the file fails with the open sentence instead of going out
    // with the missing part drawn in black.
    const std::vector<std::uint8_t> whole = test::jpegBytes(400, 300, test::photoLikeRgb(400, 300, 2), 90);
    test::writeBytes(scratch.pathOf("cut.jpg"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    for (const char* name : {"from-cut.jpg", "from-cut.tif"}) {
        EXPECT_EQ(test::messageOf([&] { write(Frame{scratch.urlOf("cut.jpg")}, name); }), test::openMessage("cut.jpg"));
    }

    const Frame item{test::writeCameraJpeg(scratch, "source.jpg", 30, 20)};
    scratch.write("taken.jpg", "already here");
    // The name is taken, so creating the file fails with its own message and not with the one for
    // an unreadable source.
    EXPECT_EQ(test::messageOf([&] { write(item, "taken.jpg"); }), Engine::kCannotCreateImageMessage);

    CancellationToken cancel;
    cancel.cancel();
    // Cancelled before the write starts: the exception stays a Cancelled, and not even an empty
    // file may remain.
    EXPECT_THROW(write(item, "cancelled.jpg", std::nullopt, cancel), Cancelled);
    EXPECT_FALSE(std::filesystem::exists(scratch.pathOf("cancelled.jpg")));
}

}  // namespace
}  // namespace kelmo
