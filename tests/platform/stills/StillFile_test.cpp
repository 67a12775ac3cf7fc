/*
 * Checks how still pictures are opened, identified, oriented, scaled and refused. Most tests take
 * a path through urlOf, open a StillFile or use the shortcuts readStillInfo, decodeStill and
 * thumbnail, and then compare sizes, dates or samples. Real photographs cover JPEG and HEIC with
 * tolerances, while small generated PNG and TIFF files are lossless and allow exact comparison.
 * Through a URL, refused files are expected to throw a Problem with the standard open message;
 * from memory, they give an empty result.
 */
#include "platform/stills/StillFile.h"

#include "platform/core/Problem.h"
#include "platform/stills/Orientation.h"
#include "platform/stills/StillDecoder.h"
#include "platform/stills/StillFixtures.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>

namespace kelmo {
namespace {

using namespace kelmo::test;
using namespace kelmo::testing;

// Ends in a slash, so file names can be appended directly.
const std::string kPhotos = std::string(KELMO_TEST_DATA) + "/photos/";

// Expects a plain file path, not text that is already a URL.
Url urlOf(const std::string& path) { return Url::fromFilePath(path); }

// Mean absolute difference of the colour samples of two 8-bit pictures of one size.
double meanDifference(const StillPixels& a, const StillPixels& b) {
    // These only record a failure and let the function go on, so the sizes are tested again below.
    // Without that return the loop could index past the end of the smaller picture. The huge
    // result also fails the upper bounds callers place on it.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.width != b.width || a.height != b.height) return 1e9;
    const auto& x = a.as<std::uint8_t>();
    const auto& y = b.as<std::uint8_t>();
    double total = 0;
    // Each fourth sample is alpha and is skipped, which is why the total is divided by three
    // samples per pixel. If all colour samples differed by 6, the result would be 6.0.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (i % 4 != 3) total += std::abs(int(x[i]) - int(y[i]));
    return total / (a.pixelCount() * 3.0);
}

// The "F" test: every oriented copy of one picture decodes to the upright original.
// Turning the original by half a turn shows the comparison does tell them apart.
TEST(StillFile, OrientedJpegsComeOutUpright) {
    // The 1800 x 1200 photograph is limited to 450 on its long side, giving 450 x 300.
    const StillPixels upright = decodeStill(urlOf(kPhotos + "recurser_Landscape_1.jpg"), 450);
    ASSERT_EQ(upright.width, 450);
    ASSERT_EQ(upright.height, 300);
    const StillPixels turned = applyOrientation(upright, 3);
    for (const char* name : {"recurser_Landscape_6.jpg", "recurser_Landscape_7.jpg"}) {
        SCOPED_TRACE(name);
        const StillFile file = StillFile::open(urlOf(kPhotos + name));
        // Width and height describe the picture as stored. Orientations 6 and 7 swap the axes, so
        // the oriented size is the reverse, and the limit passed to decode applies to the upright
        // picture.
        EXPECT_EQ(file.info().width, 1200);
        EXPECT_EQ(file.info().height, 1800);
        EXPECT_EQ(file.info().orientedWidth(), 1800);
        EXPECT_EQ(file.info().orientedHeight(), 1200);
        const StillPixels decoded = file.decode(450);
        // The copies are separately compressed JPEGs, so some difference is allowed. The
        // half-turned picture must stay well above that tolerance, or the test could pass with a
        // wrong orientation.
        EXPECT_LT(meanDifference(decoded, upright), 6.0);
        EXPECT_GT(meanDifference(decoded, turned), 20.0);
    }
    EXPECT_EQ(StillFile::open(urlOf(kPhotos + "recurser_Landscape_6.jpg")).info().orientation, 6);
    EXPECT_EQ(StillFile::open(urlOf(kPhotos + "recurser_Landscape_7.jpg")).info().orientation, 7);
}

// An upright 5 x 3 picture whose every pixel differs, and its stored form for each
// orientation, built from the EXIF table: which side of the upright picture the
// stored first row and first column show.
StillPixels pattern() {
    // Unequal sides make swapped axes visible. Red encodes the column and green the row, and the
    // largest values, 160 and 200, fit a byte, so no two pixels are alike.
    StillPixels p = StillPixels::allocate(5, 3, PixelLayout::rgba8);
    auto& s = p.as<std::uint8_t>();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* px = &s[(y * 5 + x) * 4];
            px[0] = static_cast<std::uint8_t>(x * 40);
            px[1] = static_cast<std::uint8_t>(y * 100);
            px[2] = static_cast<std::uint8_t>(x * 10 + y);
            px[3] = 255;
        }
    return p;
}

enum Side { top, bottom, left, right };
// Names the sides of the upright picture that the first stored row and the first stored column
// show. The two are always perpendicular, and together they define the turn and any mirroring.
struct Placement {
    Side firstRow, firstColumn;
};
// EXIF orientations 1 to 8.
const Placement kPlacements[9] = {{top, left},    {top, left},    {top, right},  {bottom, right}, {bottom, left},
                                  {left, top},    {right, top},   {right, bottom}, {left, bottom}};

// Builds the stored picture that a decoder must turn back into the upright one, working from the
// table and not from applyOrientation, so the expected result does not depend on the code being
// tested. The orientation must be from 0 to 8, as it indexes the table unchecked.
StillPixels storedFor(const StillPixels& up, int orientation) {
    const Placement place = kPlacements[orientation];
    // When the first row shows the left or right side, stored rows run along upright columns, and
    // width and height change places.
    const bool across = place.firstRow == left || place.firstRow == right;
    const int w = across ? up.height : up.width;
    const int h = across ? up.width : up.height;
    StillPixels stored = StillPixels::allocate(w, h, PixelLayout::rgba8);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            int ux, uy;
            if (!across) {
                uy = place.firstRow == top ? j : up.height - 1 - j;
                ux = place.firstColumn == left ? i : up.width - 1 - i;
            } else {
                // For orientation 6, {right, top}, the 5 x 3 pattern is stored as 3 x 5. Stored
                // pixel i = 0, j = 0 takes ux = 5 - 1 - 0 = 4 and uy = 0, the upper right corner;
                // moving along the row increases uy and so runs down that right side.
                ux = place.firstRow == left ? j : up.width - 1 - j;
                uy = place.firstColumn == top ? i : up.height - 1 - i;
            }
            std::memcpy(&stored.as<std::uint8_t>()[(j * w + i) * 4], &up.as<std::uint8_t>()[(uy * up.width + ux) * 4], 4);
        }
    return stored;
}

// Copies the samples in row order and leaves the metadata empty; tests that need an EXIF block set
// it on the result.
PngSpec pngOf(const StillPixels& p) {
    PngSpec spec{p.width, p.height, 8, 4, {}, {}, {}};
    for (auto v : p.as<std::uint8_t>()) spec.samples.push_back(v);
    return spec;
}

// Lossless files make the eight orientations exact: the PNG's orientation comes
// from its EXIF block, the TIFF's from its own tag.
TEST(StillFile, AllEightOrientationsAreExact) {
    ScratchFolder folder;
    const StillPixels upright = pattern();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const StillPixels stored = storedFor(upright, orientation);

        PngSpec png = pngOf(stored);
        png.exif = exifBlock({.orientation = orientation});
        writeBytes(folder.pathOf("o.png"), pngBytes(png));
        const StillFile pngFile = StillFile::open(urlOf(folder.pathOf("o.png")));
        EXPECT_EQ(pngFile.info().orientation, orientation);
        EXPECT_EQ(pngFile.decode().samples, upright.samples);

        // The alpha is declared as unassociated, meaning the colours are not multiplied by it, so
        // the samples can come back unchanged.
        TiffSpec tiff{.width = stored.width, .height = stored.height, .bits = 8, .samplesPerPixel = 4,
                      .extraSample = EXTRASAMPLE_UNASSALPHA, .orientation = orientation};
        tiff.bytes = samplesOf<std::uint8_t>(stored);
        writeTiff(folder.pathOf("o.tif"), tiff);
        const StillPixels fromTiff = decodeStill(urlOf(folder.pathOf("o.tif")));
        // Equal samples alone would not tell 5 x 3 from 3 x 5, since the vector holds no shape.
        EXPECT_EQ(fromTiff.width, 5);
        EXPECT_EQ(fromTiff.samples, upright.samples);
    }
}

TEST(StillFile, InvalidOrientationCountsAsOne) {
    ScratchFolder folder;
    const StillPixels upright = pattern();
    // 0 and 9 lie just outside the valid range of 1 to 8, and 300 does not fit in a single byte.
    // Such values must neither refuse the file nor move a pixel.
    for (int value : {0, 9, 300}) {
        PngSpec png = pngOf(upright);
        png.exif = exifBlock({.orientation = value});
        writeBytes(folder.pathOf("bad.png"), pngBytes(png));
        const StillFile file = StillFile::open(urlOf(folder.pathOf("bad.png")));
        EXPECT_EQ(file.info().orientation, 1) << value;
        EXPECT_EQ(file.decode().samples, upright.samples) << value;
    }
}

TEST(StillFile, FittedDecodesKeepTheAspectAndNeverEnlarge) {
    const StillFile file = StillFile::open(urlOf(kPhotos + "recurser_Landscape_6.jpg"));
    // The limit applies to the longer side of the upright 1800 x 1200 picture, and the other side
    // is rounded down: 1000 gives 1200 * 1000 / 1800 = 666.7, so 666. A limit of 0 means full
    // size, and 5000 does not enlarge. A limit of 1 would give a height of 0, which must be raised
    // to 1.
    struct Case {
        int maxPixelSize, width, height;
    };
    for (const Case c : {Case{260, 260, 173}, Case{1000, 1000, 666}, Case{1800, 1800, 1200}, Case{5000, 1800, 1200},
                         Case{0, 1800, 1200}, Case{1, 1, 1}}) {
        const StillPixels picture = file.decode(c.maxPixelSize);
        EXPECT_EQ(picture.width, c.width) << c.maxPixelSize;
        EXPECT_EQ(picture.height, c.height) << c.maxPixelSize;
        EXPECT_EQ(picture.layout(), PixelLayout::rgba8);
    }
}

// A small request is met by the JPEG decoder's own scaled DCT, not by a full decode.
TEST(StillFile, JpegDecodesAtAReducedScale) {
    const auto input = StillInput::openFile(urlOf(kPhotos + "recurser_Landscape_1.jpg"));
    ASSERT_TRUE(input);
    // The reduction divides both sides: 1800 x 1200 at 8 is 225 x 150. A new decoder is made for
    // each step from the same input, and its info is read before decoding.
    for (const auto& [reduction, width, height] : {std::tuple{8, 225, 150}, {4, 450, 300}, {2, 900, 600}, {1, 1800, 1200}}) {
        auto decoder = makeStillDecoder(*input);
        decoder->readInfo();
        const StillPixels picture = decoder->decode(reduction);
        EXPECT_EQ(picture.width, width);
        EXPECT_EQ(picture.height, height);
    }
}

TEST(StillFile, ReadsHeicPicturesAndTheirDates) {
    const StillFile file = StillFile::open(urlOf(kPhotos + "exiv2_Stonehenge.heic"));
    EXPECT_EQ(file.info().format, StillFileType::heif);
    EXPECT_EQ(file.info().width, 300);
    EXPECT_EQ(file.info().height, 200);
    EXPECT_EQ(file.info().dates.dateTimeOriginal, "2015:07:16 15:38:54");
    // The file holds two different times. The capture date must be the original one, not the later
    // dateTime.
    EXPECT_EQ(file.info().dates.captureDate(), "2015:07:16 15:38:54");
    EXPECT_EQ(file.info().dates.dateTime, "2015:07:16 20:25:28");

    const StillPixels picture = file.decode();
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 200);
    // A real photograph: opaque, and far from a flat fill.
    const auto& s = picture.as<std::uint8_t>();
    // The range is measured on green alone. A decoder that returned an empty or evenly filled
    // buffer of the right size would pass the size checks but fail here.
    int lowest = 255, highest = 0;
    for (std::size_t i = 0; i < s.size(); i += 4) {
        EXPECT_EQ(s[i + 3], 255);
        lowest = std::min<int>(lowest, s[i + 1]);
        highest = std::max<int>(highest, s[i + 1]);
    }
    EXPECT_GT(highest - lowest, 100);
    EXPECT_EQ(thumbnail(urlOf(kPhotos + "exiv2_Stonehenge.heic"), 150).width, 150);
}

TEST(StillFile, ReadsExifDatesWithoutDecoding) {
    ScratchFolder folder;
    PngSpec png = pngOf(pattern());
    png.exif = exifBlock({.orientation = 1, .dateTimeOriginal = "2024:03:09 18:02:11", .offsetTimeOriginal = "+01:00"});
    writeBytes(folder.pathOf("dated.png"), pngBytes(png));
    const StillInfo info = readStillInfo(urlOf(folder.pathOf("dated.png")));
    EXPECT_EQ(info.dates.dateTimeOriginal, "2024:03:09 18:02:11");
    EXPECT_EQ(info.dates.offsetTimeOriginal, "+01:00");
    EXPECT_EQ(info.dates.captureDate(), "2024:03:09 18:02:11");
    // A date that is missing from the file stays empty and is not filled in from the others.
    EXPECT_FALSE(info.dates.dateTimeDigitized);

    TiffSpec tiff{.width = 2, .height = 2, .bits = 8, .samplesPerPixel = 3, .dateTime = "2023:12:31 23:59:59"};
    // 2 x 2 pixels of three bytes make 12; the value itself does not matter, as just the metadata
    // is read.
    tiff.bytes.assign(12, 7);
    writeTiff(folder.pathOf("dated.tif"), tiff);
    const StillInfo tiffInfo = readStillInfo(urlOf(folder.pathOf("dated.tif")));
    EXPECT_EQ(tiffInfo.dates.dateTime, "2023:12:31 23:59:59");
    // With no original date in the file, the capture date falls back to dateTime.
    EXPECT_EQ(tiffInfo.dates.captureDate(), "2023:12:31 23:59:59");

    // No metadata at all is no error.
    EXPECT_EQ(readStillInfo(urlOf(kPhotos + "recurser_Landscape_1.jpg")).dates, StillDates{});
}

// Files are told apart by their content: a PNG named ".jpg" and a JPEG named ".png"
// both open.
TEST(StillFile, FormatComesFromTheContent) {
    ScratchFolder folder;
    writeBytes(folder.pathOf("really-a-png.jpg"), pngBytes(pngOf(pattern())));
    writeBytes(folder.pathOf("really-a-jpeg.png"), readBytes(kPhotos + "recurser_Landscape_1.jpg"));
    EXPECT_EQ(readStillInfo(urlOf(folder.pathOf("really-a-png.jpg"))).format, StillFileType::png);
    EXPECT_EQ(readStillInfo(urlOf(folder.pathOf("really-a-jpeg.png"))).format, StillFileType::jpeg);
    EXPECT_EQ(decodeStill(urlOf(folder.pathOf("really-a-png.jpg"))).samples, pattern().samples);

    struct Case {
        std::vector<std::uint8_t> head;
        StillFileType format;
    };
    // Takes a string_view so that the length counts and not the first zero byte. The strings below
    // contain zeros, which is why they are built with an explicit length.
    const auto bytes = [](std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
    // The size byte is split from "ftyp" because f is a hexadecimal digit and would otherwise be
    // read as part of the \x escape. The QuickTime and WAVE entries share a container with
    // accepted types, so the brand or form name has to be examined too. The two-byte and empty
    // heads must give unknown without being read past their end.
    for (const Case& c : {Case{{0xFF, 0xD8, 0xFF, 0xE1}, StillFileType::jpeg},
                          Case{{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, StillFileType::png},
                          Case{{'I', 'I', 42, 0}, StillFileType::tiff},
                          Case{{'M', 'M', 0, 42}, StillFileType::tiff},
                          Case{bytes(std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)), StillFileType::heif},
                          Case{bytes(std::string("\0\0\0\x18" "ftypmif1\0\0\0\0mif1heic", 24)), StillFileType::heif},
                          Case{bytes(std::string("\0\0\0\x14" "ftypqt  \0\0\0\0qt  ", 20)), StillFileType::unknown},
                          Case{bytes(std::string("RIFF\x10\0\0\0WEBPVP8L", 16)), StillFileType::webp},
                          Case{bytes(std::string("RIFF\x10\0\0\0WAVEfmt ", 16)), StillFileType::unknown},
                          Case{bytes("GIF89a"), StillFileType::unknown},
                          Case{{0xFF, 0xD8}, StillFileType::unknown},
                          Case{{}, StillFileType::unknown}})
        EXPECT_EQ(detectStillFileType(c.head), c.format) << stillFileTypeName(c.format);
}

// The name is the file's last path component, as the message is expected to show it. An exception
// of another type is not caught here and fails the test.
void expectRefused(const std::string& path, const std::string& name) {
    try {
        // Open and decode share the try block because some damage shows only once the pixels are
        // read. Decoding at full size ensures that a reduced scale does not skip over it.
        StillFile::open(urlOf(path)).decode(0);
        ADD_FAILURE() << name << " opened";
    } catch (const Problem& problem) {
        EXPECT_EQ(problem.message(), openMessage(name));
    }
}

TEST(StillFile, BrokenFilesAreRefusedWithTheOpenMessage) {
    ScratchFolder folder;
    const auto jpeg = readBytes(kPhotos + "recurser_Landscape_1.jpg");
    const auto heic = readBytes(kPhotos + "exiv2_Stonehenge.heic");
    const auto png = pngBytes(pngOf(pattern()));
    std::vector<std::uint8_t> garbage(5000);
    // A fixed seed gives the same noise on each run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(std::rand());
    // The same noise behind JPEG's opening bytes, so the content looks like a JPEG at its start
    // and breaks off after that.
    std::vector<std::uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF};
    jpegGarbage.insert(jpegGarbage.end(), garbage.begin(), garbage.end());
    std::vector<std::uint8_t> pngBadCrc = png;
    // XOR with a nonzero mask is certain to change the byte, while the length stays the same. The
    // damage is thus not a truncation and has to be found by checking the content.
    pngBadCrc[pngBadCrc.size() / 2] ^= 0x55;

    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    // The short TIFF has a complete 8-byte header pointing to a directory at offset 8, but a
    // single byte follows where the two-byte entry count should be. The empty file checks that
    // nothing is assumed about a minimum length.
    for (const Case& c : {Case{"half.jpg", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2}},
                          Case{"header-only.jpg", {jpeg.begin(), jpeg.begin() + 700}},
                          Case{"garbage.jpg", garbage},
                          Case{"jpeg-garbage.jpg", jpegGarbage},
                          Case{"half.png", {png.begin(), png.begin() + png.size() / 2}},
                          Case{"bad-crc.png", pngBadCrc},
                          Case{"half.heic", {heic.begin(), heic.begin() + heic.size() / 2}},
                          Case{"short.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 1}},
                          Case{"empty.jpg", {}}}) {
        SCOPED_TRACE(c.name);
        writeBytes(folder.pathOf(c.name), c.bytes);
        expectRefused(folder.pathOf(c.name), c.name);
    }
    // A file that lacks only its end marker holds the whole picture and opens.
    writeBytes(folder.pathOf("no-end.jpg"), {jpeg.begin(), jpeg.end() - 2});
    EXPECT_EQ(decodeStill(urlOf(folder.pathOf("no-end.jpg")), 300).width, 300);

    // The same bytes in memory give no thumbnail, and never a crash.
    EXPECT_FALSE(thumbnail(std::span<const std::uint8_t>(jpeg.data(), jpeg.size() / 2), 100));
    EXPECT_FALSE(thumbnail(garbage, 100));
}

TEST(StillFile, RefusesWhatIsNotASafeRegularFile) {
    ScratchFolder folder;
    writeBytes(folder.pathOf("real.png"), pngBytes(pngOf(pattern())));
    // The link leads to a valid PNG that opens under its own name at the end of this test, so it
    // is the link that is refused and not the content.
    ASSERT_EQ(::symlink(folder.pathOf("real.png").c_str(), folder.pathOf("link.png").c_str()), 0);
    ASSERT_EQ(::mkdir(folder.pathOf("folder.png").c_str(), 0700), 0);
    expectRefused(folder.pathOf("link.png"), "link.png");
    expectRefused(folder.pathOf("folder.png"), "folder.png");
    expectRefused(folder.pathOf("missing.png"), "missing.png");

    // A URL the safe check refuses never reaches the disk.
    const auto relative = Url::parse("real.png", urlOf(folder.pathOf("")));
    ASSERT_TRUE(relative);
    EXPECT_THROW(StillFile::open(*relative), Problem);
    EXPECT_NO_THROW(StillFile::open(urlOf(folder.pathOf("real.png"))));
}

TEST(StillFile, NamedPipeIsRefusedWithoutBlocking) {
    ScratchFolder folder;
    const std::string pipe = folder.pathOf("pipe.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. Running the attempt on another
    // thread lets this one time out instead of hanging with it.
    auto attempt = std::async(std::launch::async, [&] {
        try {
            StillFile::open(urlOf(pipe));
            return std::string("opened");
        } catch (const Problem& problem) {
            return problem.message().value_or("");
        }
    });
    if (attempt.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Unblock the reader so the test can end, then fail.
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        FAIL() << "opening a FIFO blocked";
    }
    EXPECT_EQ(attempt.get(), openMessage("pipe.jpg"));
}

// Loading runs on many threads at once: each decode owns its library state.
TEST(StillFile, DecodesOnManyThreadsAtOnce) {
    ScratchFolder folder;
    writeBytes(folder.pathOf("p.png"), pngBytes(pngOf(pattern())));
    const std::vector<std::string> paths = {kPhotos + "recurser_Landscape_6.jpg", kPhotos + "exiv2_Stonehenge.heic",
                                            folder.pathOf("p.png")};
    std::vector<StillPixels> expected;
    // The reference pictures are decoded one after another before any thread starts, so the
    // threads read a vector that no longer changes.
    for (const auto& path : paths) expected.push_back(decodeStill(urlOf(path), 200));
    std::vector<std::future<bool>> runs;
    for (int i = 0; i < 12; ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            const std::size_t which = static_cast<std::size_t>(i) % paths.size();
            return decodeStill(urlOf(paths[which]), 200) == expected[which];
        }));
    // Calling get waits for the run and also rethrows an exception from its thread, so a failed
    // decode is not lost.
    for (auto& run : runs) EXPECT_TRUE(run.get());
}

TEST(StillFile, ThumbnailsFromMemory) {
    const auto bytes = readBytes(kPhotos + "recurser_Landscape_6.jpg");
    // The stored picture is 1200 x 1800 with orientation 6. A width of 152 shows that it was
    // turned upright, with a height of 1200 * 152 / 1800 = 101.3, rounded down.
    const auto picture = thumbnail(bytes, 152);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 152);
    EXPECT_EQ(picture->height, 101);
    // For a thumbnail 0 gives no picture, unlike decode, where 0 means full size.
    EXPECT_FALSE(thumbnail(bytes, 0));

    auto file = StillFile::fromBytes(bytes);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->info().orientation, 6);
    EXPECT_FALSE(StillFile::fromBytes({1, 2, 3}));
}

}  // namespace
}  // namespace kelmo
