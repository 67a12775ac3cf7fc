// Stills through Engine::loadSource, beyond the basics of SourceLoading_test: every
// still kind in all eight orientations, the precision of 16-bit files, colour
// management of tagged JPEGs, and files built to hurt (headers that claim far more
// than they hold, data cut short) refused without hanging.
#include "engine/sources/SourceLoading.h"

#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"
#include "support/PictureFiles.h"
#include "support/SourceChecks.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using Engine::loadSource;
using pixel::Image;
using namespace test;  // the shared test helpers

// The mean linear colour of a rectangle of a rendered picture.
std::array<double, 3> meanOf(const pixel::Bitmap& bitmap, int x0, int y0, int x1, int y1) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k) sum[k] += bitmap.row<float>(y)[4 * x + k];
    for (double& v : sum) v /= double(x1 - x0) * double(y1 - y0);
    return sum;
}

// The JPEGs of these tests keep their colour at full resolution, so flat patches keep
// their colours exactly.
std::vector<std::uint8_t> jpegOf(test::JpegSpec spec) {
    spec.fullChroma = true;
    return test::jpegBytes(spec);
}

// ---- every still kind in all eight orientations -------------------------------------------

// The upright picture: four quarters of different colours, so that each of the eight
// turns and mirrors puts a different colour in each corner.
constexpr int kUpW = 48, kUpH = 32;
constexpr std::array<std::array<int, 3>, 4> kQuarters = {{{220, 40, 30}, {30, 180, 60}, {40, 60, 210}, {235, 225, 90}}};

int quarterAt(int x, int y) { return (y < kUpH / 2 ? 0 : 2) + (x < kUpW / 2 ? 0 : 1); }

// The stored pixel that EXIF orientation `o` shows at upright position (x, y): the
// stored picture's first row is the upright picture's top (1-4) or side (5-8).
std::pair<int, int> storedPosition(int o, int x, int y) {
    const int r = kUpW - 1 - x, b = kUpH - 1 - y;
    switch (o) {
    case 2: return {r, y};
    case 3: return {r, b};
    case 4: return {x, b};
    case 5: return {y, x};
    case 6: return {y, r};
    case 7: return {b, r};
    case 8: return {b, x};
    default: return {x, y};
    }
}

// The stored picture for orientation `o` as 8-bit RGB, with its size.
std::vector<std::uint8_t> storedPicture(int o, int* width, int* height) {
    const bool across = o >= 5;
    *width = across ? kUpH : kUpW;
    *height = across ? kUpW : kUpH;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*width) * *height * 3);
    for (int y = 0; y < kUpH; ++y)
        for (int x = 0; x < kUpW; ++x) {
            const auto [sx, sy] = storedPosition(o, x, y);
            for (int k = 0; k < 3; ++k)
                rgb[(static_cast<std::size_t>(sy) * *width + sx) * 3 + k] =
                    static_cast<std::uint8_t>(kQuarters[quarterAt(x, y)][k]);
        }
    return rgb;
}

// A lossless WebP in the extended form, with an EXIF chunk after the picture.
std::vector<std::uint8_t> webpWithExif(int width, int height, const std::vector<std::uint8_t>& rgb,
                                       const std::vector<std::uint8_t>& exif) {
    std::vector<std::uint8_t> rgba;
    for (std::size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    const std::vector<std::uint8_t> simple = test::webpLosslessBytes(width, height, rgba);
    const auto le = [](std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    le(body, 10, 4);
    body.push_back(0x08);  // an EXIF chunk follows
    body.insert(body.end(), {0, 0, 0});
    le(body, static_cast<std::uint32_t>(width - 1), 3);
    le(body, static_cast<std::uint32_t>(height - 1), 3);
    body.insert(body.end(), simple.begin() + 12, simple.end());  // the VP8L chunk
    body.insert(body.end(), {'E', 'X', 'I', 'F'});
    le(body, static_cast<std::uint32_t>(exif.size()), 4);
    body.insert(body.end(), exif.begin(), exif.end());
    if (exif.size() % 2) body.push_back(0);
    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
    le(file, static_cast<std::uint32_t>(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

enum class Kind { png, tiff8, tiff16, jpeg, webp, heic };

struct KindCase {
    Kind kind;
    const char* extension;
    double tolerance;  // lossy kinds move the colours a little
};

void writeOriented(const std::string& path, Kind kind, int o) {
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgb = storedPicture(o, &w, &h);
    const std::vector<std::uint8_t> exif = test::exifBlock({.orientation = o});
    switch (kind) {
    case Kind::png: {
        test::PngSpec spec = test::rgbPng(w, h, rgb, 8);
        spec.exif = exif;
        test::writeBytes(path, test::pngBytes(spec));
        break;
    }
    case Kind::tiff8:
    case Kind::tiff16: {
        test::TiffSpec spec = test::rgbTiff(w, h, rgb, kind == Kind::tiff8 ? 8 : 16);
        spec.orientation = o;
        test::writeTiff(path, spec);
        break;
    }
    case Kind::jpeg:
        test::writeBytes(path, jpegOf({.width = w, .height = h, .samples = rgb, .exif = exif, .quality = 95}));
        break;
    case Kind::webp: test::writeBytes(path, webpWithExif(w, h, rgb, exif)); break;
    case Kind::heic: {
        std::vector<std::uint16_t> rgba16;
        for (std::size_t i = 0; i < rgb.size(); i += 3)
            rgba16.insert(rgba16.end(), {static_cast<std::uint16_t>(rgb[i] * 257),
                                         static_cast<std::uint16_t>(rgb[i + 1] * 257),
                                         static_cast<std::uint16_t>(rgb[i + 2] * 257), 65535});
        // Turned and mirrored by the HEIF boxes, as phones write them.
        test::writeHeif(path, w, h, 8, false, o, rgba16);
        break;
    }
    }
}

class StillOrientations : public ::testing::TestWithParam<KindCase> {};

TEST_P(StillOrientations, EveryOrientationLoadsUprightAtFullSizeAndFitted) {
    const KindCase& c = GetParam();
    ScratchFolder folder;
    for (int o = 1; o <= 8; ++o) {
        const std::string name = "turned-" + std::to_string(o) + "." + c.extension;
        writeOriented(folder.pathOf(name), c.kind, o);
        // 1,800 leaves this small picture at its size; 24 halves it.
        for (double edge : {0.0, 1800.0, 24.0}) {
            SCOPED_TRACE(name + " at " + std::to_string(int(edge)));
            const Source source = loadSource(frameOf(folder.urlOf(name)), edge, 0);
            EXPECT_EQ(source.size, (pixel::Point{kUpW, kUpH}));
            const int w = edge == 24 ? kUpW / 2 : kUpW, h = edge == 24 ? kUpH / 2 : kUpH;
            ASSERT_EQ(source.image.extent(), (pixel::Rect{0, 0, double(w), double(h)}));
            const pixel::Bitmap bitmap = renderLinear(source.image);
            // The middle of each quarter, away from the edges where colours blend.
            for (int q = 0; q < 4; ++q) {
                const int qx = (q % 2) * w / 2, qy = (q / 2) * h / 2;
                const auto mean = meanOf(bitmap, qx + w / 8, qy + h / 8, qx + w / 2 - w / 8, qy + h / 2 - h / 8);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(mean[k], srgbToLinear(kQuarters[q][k] / 255.0), c.tolerance) << "quarter " << q << " channel " << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, StillOrientations,
                         ::testing::Values(KindCase{Kind::png, "png", 3e-3}, KindCase{Kind::tiff8, "tif", 3e-3},
                                           KindCase{Kind::tiff16, "tiff", 3e-3}, KindCase{Kind::jpeg, "jpg", 0.02},
                                           KindCase{Kind::webp, "webp", 3e-3}, KindCase{Kind::heic, "heic", 0.03}),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.extension) + (info.param.kind == Kind::tiff16 ? "16" : "");
                         });

// ---- precision and colour ---------------------------------------------------------------

// A 16-bit TIFF whose neighbouring pixels differ by one 16-bit step: at full size
// every step survives (an 8-bit path would merge 257 of them into one level); the
// half-float preview still holds many levels inside one 8-bit step.
TEST(StillPrecision, SixteenBitTiffKeepsItsPrecision) {
    ScratchFolder folder;
    constexpr int w = 128, h = 4;
    constexpr std::uint16_t first = 30000;
    test::TiffSpec spec{.width = w, .height = h, .bits = 16, .samplesPerPixel = 3};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                const std::uint16_t v = static_cast<std::uint16_t>(first + (y == 0 ? x : 2 * x));
                spec.bytes.insert(spec.bytes.end(), reinterpret_cast<const std::uint8_t*>(&v),
                                  reinterpret_cast<const std::uint8_t*>(&v) + 2);
            }
    test::writeTiff(folder.pathOf("deep.tif"), spec);
    const Frame frame = frameOf(folder.urlOf("deep.tif"));

    const pixel::Bitmap full = renderLinear(loadSource(frame, 0, 0).image);
    for (int x = 0; x < w; ++x) {
        const float* p = full.row<float>(0) + 4 * x;
        EXPECT_NEAR(p[1], srgbToLinear((first + x) / 65535.0), 2e-6) << x;
        if (x > 0) {
            EXPECT_GT(p[1], *(p - 3)) << x;
        }
    }

    // The preview is half floats: the 257 16-bit steps of one 8-bit step (here rows
    // 1 to 3, two steps a pixel) still fall on many different values.
    const pixel::Bitmap preview = renderLinear(loadSource(frame, 1800, 0).image);
    std::set<float> levels;
    for (int x = 0; x < w; ++x) levels.insert(preview.row<float>(2)[4 * x + 1]);
    EXPECT_GE(levels.size(), 12u);
}

// The same colours written once as plain sRGB and once converted to Display P3 with a
// P3 profile embedded: colour management brings both to the same working-space values.
TEST(StillColour, SrgbAndDisplayP3JpegsOfOneColourAgree) {
    ScratchFolder folder;
    const std::array<std::array<std::uint8_t, 3>, 6> colours = {
        {{200, 60, 40}, {40, 160, 90}, {70, 90, 200}, {128, 128, 128}, {230, 200, 60}, {25, 30, 35}}};
    constexpr int patch = 16, w = 3 * patch, h = 2 * patch;
    std::vector<std::uint8_t> srgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&srgb[(static_cast<std::size_t>(y) * w + x) * 3], colours[(y / patch) * 3 + x / patch].data(), 3);

    const std::vector<std::uint8_t> p3Profile = standardProfile(StandardProfile::displayP3);
    ASSERT_FALSE(p3Profile.empty());
    cmsHPROFILE from = cmsCreate_sRGBProfile();
    cmsHPROFILE to = cmsOpenProfileFromMem(p3Profile.data(), static_cast<cmsUInt32Number>(p3Profile.size()));
    ASSERT_TRUE(to);
    cmsHTRANSFORM transform = cmsCreateTransform(from, TYPE_RGB_8, to, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    ASSERT_TRUE(transform);
    std::vector<std::uint8_t> p3(srgb.size());
    cmsDoTransform(transform, srgb.data(), p3.data(), static_cast<cmsUInt32Number>(w * h));
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    // The P3 codes really differ: read as sRGB they would show other colours.
    int largest = 0;
    for (std::size_t i = 0; i < p3.size(); ++i) largest = std::max(largest, std::abs(int(p3[i]) - int(srgb[i])));
    ASSERT_GT(largest, 20);

    test::writeBytes(folder.pathOf("srgb.jpg"), jpegOf({.width = w, .height = h, .samples = srgb, .quality = 100}));
    test::writeBytes(folder.pathOf("p3.jpg"),
                        jpegOf({.width = w, .height = h, .samples = p3, .icc = p3Profile, .quality = 100}));
    for (double edge : {0.0, 1800.0, 24.0}) {
        SCOPED_TRACE(edge);
        const pixel::Bitmap a = renderLinear(loadSource(frameOf(folder.urlOf("srgb.jpg")), edge, 0).image);
        const pixel::Bitmap b = renderLinear(loadSource(frameOf(folder.urlOf("p3.jpg")), edge, 0).image);
        ASSERT_EQ(a.width(), b.width());
        const int side = a.width() / 3;
        for (int i = 0; i < 6; ++i) {
            const int x0 = (i % 3) * side + side / 4, y0 = (i / 3) * side + side / 4;
            const auto ma = meanOf(a, x0, y0, x0 + side / 2, y0 + side / 2);
            const auto mb = meanOf(b, x0, y0, x0 + side / 2, y0 + side / 2);
            for (int k = 0; k < 3; ++k) {
                // Within about one code value, as the rounding of the JPEG coding goes.
                EXPECT_NEAR(ma[k], srgbToLinear(colours[i][k] / 255.0), 0.01) << "patch " << i << " channel " << k;
                EXPECT_NEAR(mb[k], ma[k], 0.01) << "patch " << i << " channel " << k;
            }
        }
    }
}

// ---- files built to hurt --------------------------------------------------------------------

// A classic TIFF header claiming a 16,000 × 16,000 RGB picture in one strip that lies
// beyond the end of the file.
std::vector<std::uint8_t> tiffClaiming(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto u16 = [&](unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    struct Entry { unsigned tag, type; std::uint32_t count, value; };
    const Entry entries[] = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1},
                             {262, 3, 1, 2},     {273, 4, 1, 4096},   {277, 3, 1, 3}, {278, 4, 1, height},
                             {279, 4, 1, width * height * 3}};
    u16(sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(e.count);
        u32(e.value);
    }
    u32(0);
    return b;
}

// Headers that claim a picture of up to 256,000,000 pixels (as allowed) over a few
// bytes of data, and pictures whose data is cut short: each preview load ends at
// once with the open message, never decoding for long or hanging on the missing
// data. A full-size load reads the header only; drawing it finds the data missing
// and draws nothing, also without hanging.
TEST(StillHarm, ClaimingHeadersAndCutDataAreRefusedWithoutHanging) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> rgb = [] {
        std::vector<std::uint8_t> v(640 * 480 * 3);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>((i * 7) % 251);
        return v;
    }();
    const auto cut = [](std::vector<std::uint8_t> bytes) {
        bytes.resize(bytes.size() / 2);
        return bytes;
    };
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        pixel::Point size;  // what the header claims
    };
    const Case cases[] = {
        {"bomb.jpg", test::jpegClaiming(16000, 16000), {16000, 16000}},
        {"bomb-progressive.jpg", test::jpegClaiming(16000, 16000, true), {16000, 16000}},
        {"bomb.png", test::pngClaiming(16000, 16000), {16000, 16000}},
        {"bomb.tif", tiffClaiming(16000, 16000), {16000, 16000}},
        {"cut.jpg", cut(jpegOf({.width = 640, .height = 480, .samples = rgb, .quality = 95})), {640, 480}},
        {"cut-progressive.jpg",
         cut(jpegOf({.width = 640, .height = 480, .samples = rgb, .progressive = true, .quality = 95})),
         {640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeBytes(folder.pathOf(c.name), c.bytes);
        const Frame frame = frameOf(folder.urlOf(c.name));
        for (double edge : {1800.0, 260.0}) {
            auto result = std::async(std::launch::async, [&] { return messageOf([&] { loadSource(frame, edge, 0); }); });
            ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "hung at " << edge;
            EXPECT_EQ(result.get(), openMessage(c.name)) << edge;
        }
        const Source lazy = loadSource(frame, 0, 0);
        EXPECT_EQ(lazy.size, c.size);
        auto drawn = std::async(std::launch::async, [&] { return renderLinear(lazy.image.cropped({0, 0, 4, 4})); });
        ASSERT_EQ(drawn.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "drawing hung";
        const pixel::Bitmap corner = drawn.get();
        EXPECT_EQ(corner.row<float>(0)[3], 0.0f);
    }
}

}  // namespace
}  // namespace kelmo
