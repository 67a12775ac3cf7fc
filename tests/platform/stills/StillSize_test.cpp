// The header-only size read: the format by content and the stored size, for every
// format read, and nothing for what is no picture, too large or not a plain file.
#include "platform/stills/StillSize.h"

#include "support/BoxWriter.h"
#include "support/PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelmo {
namespace {

using test::ScratchFolder;

TEST(StillSize, EachFormatGivesItsHeaderSize) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> rgb = test::photoLikeRgb(40, 30, 3);
    const Url jpeg = folder.write("a.jpg", test::jpegBytes({.width = 40, .height = 30, .samples = rgb,
                                                            .exif = test::exifBlock({.orientation = 6})}));
    const Url png = folder.write("b.png", test::pngBytes({.width = 7, .height = 5, .samples = std::vector<std::uint16_t>(7 * 5 * 3, 9)}));
    test::writeTiff(folder.pathOf("c.tif"), test::rgbTiff(9, 4, test::photoLikeRgb(9, 4, 1), 8));
    test::writeHeif(folder.pathOf("d.heic"), 16, 8, 8, false, 1, std::vector<std::uint16_t>(16 * 8 * 4, 30000));
    const std::pair<Url, StillSize> cases[] = {
        {jpeg, {StillFileType::jpeg, 40, 30}},  // stored size: the orientation is not applied
        {png, {StillFileType::png, 7, 5}},
        {folder.urlOf("c.tif"), {StillFileType::tiff, 9, 4}},
        {folder.urlOf("d.heic"), {StillFileType::heif, 16, 8}},
    };
    for (const auto& [url, size] : cases) {
        const auto read = readStillSize(url);
        ASSERT_TRUE(read) << url.string();
        EXPECT_EQ(*read, size) << url.string();
    }
}

TEST(StillSize, NoSizeForWhatIsNoReadablePictureWithinTheLimits) {
    ScratchFolder folder;
    const Url real = folder.write("real.jpg", test::jpegBytes(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 100)));
    std::filesystem::create_symlink(real.path(), folder.pathOf("link.jpg"));
    std::filesystem::create_directory(folder.pathOf("folder.jpg"));
    const Url cases[] = {
        folder.write("text.jpg", "not a picture"),
        folder.write("empty.jpg", ""),
        folder.write("huge.jpg", test::jpegClaiming(65'535, 65'535)),  // over 256,000,000 pixels
        folder.write("cut.jpg", std::string_view("\xFF\xD8\xFF\xE0", 4)),
        folder.urlOf("link.jpg"),
        folder.urlOf("folder.jpg"),
        folder.urlOf("missing.jpg"),
        Url::fromFilePath(folder.pathOf("x") + "/../real.jpg"),  // fails the safe local file check
    };
    ASSERT_TRUE(readStillSize(real));
    for (const Url& url : cases) EXPECT_FALSE(readStillSize(url)) << url.string();
}

}  // namespace
}  // namespace kelmo
