// Real photographs and real broken RAW files through Engine::loadSource: every EXIF
// orientation of two independent sets comes out upright and at the right size, at
// full size (lazy), as an 1,800-pixel preview and as a 260-pixel sample; phone HEICs
// (one turned a quarter by its own boxes) and camera JPEGs load at their displayed
// size; the pruned and truncated RAW files of several kinds are refused with the
// sentence loading gives, never shown as an empty picture.
#include "engine/sources/SourceLoading.h"

#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "support/FailureText.h"
#include "support/FixtureFile.h"
#include "support/SourceChecks.h"

#include <gtest/gtest.h>

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using Engine::loadSource;
using pixel::Image;
using test::messageOf;
using test::openMessage;
using test::renderLinear;
using test::srgbToLinear;

const std::string kPhotos = std::string(KELMO_TEST_DATA) + "/photos/";
const std::string kRaw = std::string(KELMO_TEST_DATA) + "/raw/";

Frame frameAt(const std::string& path) {
    Frame frame;
    frame.url = Url::fromFilePath(path);
    return frame;
}

// The extent a load at `edge` must have: the whole picture at 0, else its long-edge fit.
pixel::Rect extentAt(double width, double height, double edge) {
    if (edge == 0) return {0, 0, width, height};
    const Engine::PixelSize fitted = Engine::fitLongEdgeSize(width, height, edge);
    return {0, 0, fitted.width, fitted.height};
}

// A picture reduced to a coarse grid of mean colours (linear light), enough to tell
// an upright picture from a turned or mirrored one while ignoring the differences
// that separate JPEG encodings of the same picture.
struct Grid {
    int cols = 0, rows = 0;
    std::vector<double> rgb;  // 3 per cell, row by row

    const double* cell(int c, int r) const { return &rgb[(static_cast<std::size_t>(r) * cols + c) * 3]; }

    // The grid of the picture shown mirrored left to right, upside down, or both.
    Grid flipped(bool horizontal, bool vertical) const {
        Grid out{cols, rows, std::vector<double>(rgb.size())};
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const double* from = cell(horizontal ? cols - 1 - c : c, vertical ? rows - 1 - r : r);
                std::copy(from, from + 3, &out.rgb[(static_cast<std::size_t>(r) * cols + c) * 3]);
            }
        return out;
    }
    // The grid turned a quarter, clockwise or anticlockwise.
    Grid quarterTurn(bool clockwise) const {
        Grid out{rows, cols, std::vector<double>(rgb.size())};
        for (int r = 0; r < out.rows; ++r)
            for (int c = 0; c < out.cols; ++c) {
                const double* from = clockwise ? cell(r, rows - 1 - c) : cell(cols - 1 - r, c);
                std::copy(from, from + 3, &out.rgb[(static_cast<std::size_t>(r) * out.cols + c) * 3]);
            }
        return out;
    }
};

// Cell means of `samples(x, y, channel)` over a width × height picture.
Grid gridOf(int width, int height, int cols, int rows, const std::function<double(int, int, int)>& sample) {
    Grid grid{cols, rows, std::vector<double>(static_cast<std::size_t>(cols) * rows * 3, 0.0)};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int x0 = c * width / cols, x1 = (c + 1) * width / cols;
            const int y0 = r * height / rows, y1 = (r + 1) * height / rows;
            double* out = &grid.rgb[(static_cast<std::size_t>(r) * cols + c) * 3];
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k) out[k] += sample(x, y, k);
            const double n = double(x1 - x0) * double(y1 - y0);
            for (int k = 0; k < 3; ++k) out[k] /= n;
        }
    return grid;
}

Grid gridOf(const Image& image, int cols, int rows) {
    const pixel::Bitmap bitmap = renderLinear(image);
    return gridOf(bitmap.width(), bitmap.height(), cols, rows,
                  [&](int x, int y, int k) { return double(bitmap.row<float>(y)[4 * x + k]); });
}

// Mean absolute difference of two grids of one shape.
double difference(const Grid& a, const Grid& b) {
    if (a.cols != b.cols || a.rows != b.rows) return 1e9;
    double total = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) total += std::abs(a.rgb[i] - b.rgb[i]);
    return total / double(a.rgb.size());
}

// Pearson correlation of two grids of one shape: how alike their patterns are, even
// when their colours were managed differently.
double correlation(const Grid& a, const Grid& b) {
    if (a.cols != b.cols || a.rows != b.rows) return -1;
    const auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / double(v.size());
    };
    const double ma = mean(a.rgb), mb = mean(b.rgb);
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        ab += (a.rgb[i] - ma) * (b.rgb[i] - mb);
        aa += (a.rgb[i] - ma) * (a.rgb[i] - ma);
        bb += (b.rgb[i] - mb) * (b.rgb[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// ---- the two orientation sets ------------------------------------------------------------

struct OrientationSet {
    const char* prefix;  // the files are prefix + orientation + ".jpg"
    std::vector<int> orientations;
    int width, height;  // the upright size
    int cols, rows;     // the comparison grid, in the upright picture's proportions
};

class OrientationSets : public ::testing::TestWithParam<OrientationSet> {};

// The "F" test: each oriented file, loaded at full size, at 1,800 and at 260 pixels,
// matches the orientation-1 file of its set, and matches it better by far than the
// same picture mirrored or turned half a turn would: so a missed or wrong turn fails.
TEST_P(OrientationSets, EveryOrientationLoadsUprightAtEverySize) {
    const OrientationSet& set = GetParam();
    const auto file = [&](int orientation) { return kPhotos + set.prefix + std::to_string(orientation) + ".jpg"; };
    const Grid upright = gridOf(loadSource(frameAt(file(1)), 0, 0).image, set.cols, set.rows);
    const Grid wrong[] = {upright.flipped(true, false), upright.flipped(false, true), upright.flipped(true, true)};
    for (const Grid& other : wrong) ASSERT_GT(difference(other, upright), 0.04) << "the picture looks the same turned";

    for (int orientation : set.orientations) {
        for (double edge : {0.0, 1800.0, 260.0}) {
            SCOPED_TRACE(std::string(set.prefix) + std::to_string(orientation) + " at " + std::to_string(int(edge)));
            const Source source = loadSource(frameAt(file(orientation)), edge, 0);
            EXPECT_EQ(source.size, (pixel::Point{double(set.width), double(set.height)}));
            ASSERT_EQ(source.image.extent(), extentAt(set.width, set.height, edge));
            const Grid grid = gridOf(source.image, set.cols, set.rows);
            const double right = difference(grid, upright);
            EXPECT_LT(right, 0.012);
            for (const Grid& other : wrong) EXPECT_GT(difference(grid, other), 3 * right);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, OrientationSets,
    ::testing::Values(
        // A 600 × 450 photograph stored turned or mirrored in the eight ways.
        OrientationSet{"exif-samples_landscape_", {1, 2, 3, 4, 5, 6, 7, 8}, 600, 450, 16, 12},
        // An independent 1,800 × 1,200 picture of an "F".
        OrientationSet{"recurser_Landscape_", {1, 2, 3, 4, 5, 6, 7, 8}, 1800, 1200, 15, 10}),
    [](const ::testing::TestParamInfo<OrientationSet>& info) { return info.index == 0 ? "ExifSamples" : "Recurser"; });

// ---- phone HEICs and camera JPEGs ---------------------------------------------------------

// The picture as coded in a HEIC, before its rotation, mirroring and crop boxes.
Grid codedHeicGrid(const std::string& path, int cols, int rows, int* width, int* height) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->ignore_transformations = 1;
    Grid grid;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code ==
            heif_error_Ok) {
        int stride = 0;
        const std::uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        *width = heif_image_get_width(image, heif_channel_interleaved);
        *height = heif_image_get_height(image, heif_channel_interleaved);
        std::array<double, 256> linear{};
        for (int v = 0; v < 256; ++v) linear[v] = srgbToLinear(v / 255.0);
        grid = gridOf(*width, *height, cols, rows,
                      [&](int x, int y, int k) { return linear[plane[static_cast<std::size_t>(y) * stride + 3 * x + k]]; });
    }
    heif_decoding_options_free(options);
    if (image) heif_image_release(image);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    return grid;
}

// An iPhone picture coded landscape and marked to be shown turned a quarter
// clockwise (EXIF orientation 6 beside it): it loads as a portrait, turned the right
// way, and turned once only.
TEST(CorpusStills, PhoneHeicTurnedAQuarterLoadsUpright) {
    const std::string path = kPhotos + "exif-samples_iphone_13_pro_max.HEIC";
    int codedWidth = 0, codedHeight = 0;
    const Grid coded = codedHeicGrid(path, 16, 12, &codedWidth, &codedHeight);
    ASSERT_EQ(codedWidth, 4032);
    ASSERT_EQ(codedHeight, 3024);
    const Grid clockwise = coded.quarterTurn(true), anticlockwise = coded.quarterTurn(false);
    ASSERT_LT(correlation(clockwise, anticlockwise), 0.5);

    for (double edge : {0.0, 1800.0, 260.0}) {
        SCOPED_TRACE(edge);
        const Source source = loadSource(frameAt(path), edge, 0);
        EXPECT_EQ(source.size, (pixel::Point{3024, 4032}));
        ASSERT_EQ(source.image.extent(), extentAt(3024, 4032, edge));
        const Grid grid = gridOf(source.image, 12, 16);
        EXPECT_GT(correlation(grid, clockwise), 0.97);
        EXPECT_LT(correlation(grid, anticlockwise), 0.5);
    }
}

struct StillSize {
    const char* name;
    int width, height;  // as displayed
};

// Phone HEICs and camera JPEGs with their makers' EXIF blocks (one of them broken)
// load at their displayed size, at full size and fitted, and hold a real picture:
// opaque, neither black nor flat.
TEST(CorpusStills, CameraFilesLoadAtTheirDisplayedSize) {
    const StillSize files[] = {
        {"exif-samples_IMG_5195.HEIC", 2566, 3313},  // cropped by its own box
        {"exiv2_Stonehenge.heic", 300, 200},
        {"exif-samples_Canon_40D.jpg", 100, 68},
        {"exif-samples_Nikon_D70.jpg", 100, 66},
        {"exif-samples_Panasonic_DMC-FZ30.jpg", 100, 75},
        {"exif-samples_Pentax_K10D.jpg", 100, 72},
        {"exif-samples_long_description.jpg", 100, 73},
        {"exif-samples_gps_DSCN0010.jpg", 640, 480},
        {"exif-samples_invalid_image00971.jpg", 636, 227},
    };
    for (const StillSize& f : files) {
        for (double edge : {0.0, 1800.0, 260.0}) {
            SCOPED_TRACE(std::string(f.name) + " at " + std::to_string(int(edge)));
            const Source source = loadSource(frameAt(kPhotos + f.name), edge, 0);
            EXPECT_EQ(source.size, (pixel::Point{double(f.width), double(f.height)}));
            ASSERT_EQ(source.image.extent(), extentAt(f.width, f.height, edge));
            const pixel::Bitmap bitmap = renderLinear(source.image);
            double sum = 0, squares = 0, alpha = 0;
            const double n = double(bitmap.width()) * bitmap.height();
            for (int y = 0; y < bitmap.height(); ++y)
                for (int x = 0; x < bitmap.width(); ++x) {
                    const float* p = bitmap.row<float>(y) + 4 * x;
                    const double luma = 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
                    sum += luma;
                    squares += luma * luma;
                    alpha += p[3];
                }
            const double mean = sum / n;
            EXPECT_NEAR(alpha / n, 1.0, 1e-3);
            EXPECT_GT(mean, 0.01);
            EXPECT_LT(mean, 0.95);
            EXPECT_GT(std::sqrt(std::max(0.0, squares / n - mean * mean)), 0.02);
        }
    }
}

// ---- broken RAW files ---------------------------------------------------------------------

std::string developMessage(const std::string& name) {
    return "Couldn\u2019t develop " + name + ". Check your camera\u2019s RAW mode or convert a copy to DNG or 16-bit TIFF.";
}

// Real RAW files with their pixel data pruned or cut off: a metadata-only DNG that
// LibRaw opens as a 0 × 0 sensor, a CRW stub that opens and fails to unpack, pruned
// and truncated CR3s, a truncated DNG and ARW, and bare NEF, ORF, RAF and RW2 headers.
// Each is refused with LibRaw's sentence (the open message for "rw2", whose failure
// loading words so), at full size and as a preview.
TEST(CorpusRaw, PrunedAndTruncatedFilesAreRefusedWithTheSentence) {
    for (const char* name : {"exiv2_IMG_1361.dng", "exiv2_canon-powershot-s40.crw", "exiv2_Canon-R6-pruned.CR3",
                             "nom-exif_canon-r6.cr3", "file-type_fixture.cr3", "file-type_fixture-Leica-M10.dng",
                             "file-type_fixture-sony-zv-e10.arw", "file-type_fixture.nef", "file-type_fixture.orf",
                             "file-type_fixture.raf", "file-type_fixture.rw2"}) {
        ASSERT_TRUE(test::isFixtureFile(kRaw + name));
        const std::string expected = std::string(name).ends_with(".rw2") ? openMessage(name) : developMessage(name);
        for (double edge : {0.0, 1800.0})
            EXPECT_EQ(messageOf([&] { loadSource(frameAt(kRaw + name), edge, 0); }), expected) << name << " at " << edge;
    }
}

}  // namespace
}  // namespace kelmo
