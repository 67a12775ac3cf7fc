// The tiles of the test data's LUTs on a real photograph and on a log clip's frame, in
// both roles, drawn into one contact sheet to look at: "LUT contact sheet.png" in the
// test's working folder. Rows, top to bottom: photo as look, photo as camera input,
// log frame as look, log frame as camera input; the first tile of each row is the
// shot as it stands (the comparison picture), then one tile per LUT in list order.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/cameras/CameraConversion.h"
#include "engine/cameras/CameraCurves.h"
#include "engine/sources/SourceLoading.h"
#include "luts/CubeFolders.h"
#include "luts/LUTPreviews.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "support/PictureFiles.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVLog = "Panasonic V-Log \u2192 SDR";

// The clip's frame as a V-Log camera would have recorded it: each linear value encoded
// with the V-Log curve, read as Rec.709 code values like a decoded log clip.
pixel::Image logFrame(const pixel::Image& frame) {
    const pixel::Bitmap linear = pixel::RenderContext::shared().render(frame, frame.extent(), pixel::PixelFormat::RGBAf,
                                                                       pixel::ColorSpace::extendedLinearSRGB());
    auto codes = std::make_shared<std::vector<float>>(std::size_t(linear.width()) * linear.height() * 3);
    for (int y = 0; y < linear.height(); ++y)
        for (int x = 0; x < linear.width(); ++x)
            for (int c = 0; c < 3; ++c)
                (*codes)[(std::size_t(y) * linear.width() + x) * 3 + c] =
                    float(encode(CameraProfile::vLog, std::max(0.0f, linear.row<float>(y)[x * 4 + c])));
    return pixel::Image::fromBuffer(codes, codes->data(), linear.width(), linear.height(),
                                    std::ptrdiff_t(linear.width()) * 12, pixel::PixelFormat::RGBf,
                                    pixel::ColorSpace::rec709());
}

struct Row {
    std::vector<pixel::Bitmap> tiles;
};

TEST(LUTContactSheet, TilesOfTheTestLUTsOnAPhotoAndALogFrame) {
    const auto luts = findCubeFiles({Url::fromFilePath(KELMO_TEST_DATA "/luts", true)}, CancellationToken());
    ASSERT_GE(luts.size(), 10u);

    GradeSnapshot photo;
    photo.frame.url = Url::fromFilePath(KELMO_TEST_DATA "/photos/exif-samples_landscape_1.jpg");
    photo.image = Engine::loadSource(photo.frame, 1800, 0).image;

    GradeSnapshot clip;
    clip.frame.url = Url::fromFilePath(KELMO_TEST_DATA "/video/exiv2_sample_640x360.mov");
    clip.image = logFrame(Engine::loadSource(clip.frame, 1800, 0.4).image);
    clip.frame.grade.camera = kVLog;
    for (const auto& [title, cube] : builtInCameraCubes()) clip.library.emplace(title, cube);

    std::vector<Row> rows;
    std::size_t refused = 0;
    for (GradeSnapshot* shot : {&photo, &clip}) {
        const LUTPreviews previews(*shot, CancellationToken());
        for (const bool asInput : {false, true}) {
            Row row;
            row.tiles.push_back(previews.neutral());
            for (const Url& url : luts) {
                std::string name = url.lastPathComponent();
                const LUTOption option{name.substr(0, name.size() - 5), url};
                try {
                    row.tiles.push_back(previews.lane(option).tile(option, asInput, previews, CancellationToken()));
                } catch (const Problem&) {
                    ++refused;  // listed by its head, refused by the full reader
                    row.tiles.emplace_back();
                }
            }
            rows.push_back(std::move(row));
        }
        // The identity cube as a look leaves the shot as it is.
        const Url unit = Url::fromFilePath(KELMO_TEST_DATA "/luts/colour-iridas/Unit.cube");
        const LUTOption identity{"Unit", unit};
        const pixel::Bitmap same = previews.lane(identity).tile(identity, false, previews, CancellationToken());
        int worst = 0;
        for (int y = 0; y < same.height(); ++y)
            for (int x = 0; x < same.width() * 4; ++x)
                worst = std::max(worst, std::abs(int(same.row<std::uint8_t>(y)[x]) -
                                                 int(previews.neutral().row<std::uint8_t>(y)[x])));
        EXPECT_LE(worst, 2);
    }
    EXPECT_LT(refused, luts.size() * 4);

    // The sheet: cells of 368 × 248 pixels on dark grey, each tile centred.
    constexpr int cellW = 368, cellH = 248;
    const int columns = int(luts.size()) + 1, width = cellW * columns, height = cellH * int(rows.size());
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3, 40);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].tiles.size(); ++c) {
            const pixel::Bitmap& tile = rows[r].tiles[c];
            const int left = int(c) * cellW + (cellW - tile.width()) / 2;
            const int top = int(r) * cellH + (cellH - tile.height()) / 2;
            for (int y = 0; y < tile.height(); ++y)
                for (int x = 0; x < tile.width(); ++x)
                    for (int k = 0; k < 3; ++k)
                        rgb[(std::size_t(top + y) * width + left + x) * 3 + k] = tile.row<std::uint8_t>(y)[x * 4 + k];
        }
    const fs::path sheet = fs::current_path() / "LUT contact sheet.png";
    test::writeBytes(sheet.string(), test::pngBytes(test::rgbPng(width, height, rgb, 8)));
    EXPECT_TRUE(fs::file_size(sheet) > 10'000u);
    std::printf("contact sheet: %s\n", sheet.c_str());
}

}  // namespace
}  // namespace kelmo
