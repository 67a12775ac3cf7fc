/*
 * Paints the welcome picture again and compares its encoded bytes with the file in the resources,
 * then decodes that file and samples single pixels to see that the boat lies where expected. Both
 * tests need the resource folder given by KELMO_RESOURCES.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/BoatShape.h"
#include "app/LastLightPainting.h"
#include "ui/TestApplication.h"
#include "app/WelcomeArt.h"

namespace kelmo {
namespace {

// A file that cannot be opened gives an empty vector, which the caller must check for.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LastLightPainting, TheGeneratorReproducesTheCommittedFile) {
    test::application();
    const QImage painting = paintLastLight();
    ASSERT_EQ(painting.size(), QSize(kPaintingWidth, kPaintingHeight));
    const std::vector<std::uint8_t> made = encodeLastLight(painting);
    const std::vector<std::uint8_t> committed = readFile(std::string(KELMO_RESOURCES) + "/" + kLastLightFile);
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(made.size(), committed.size());
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both byte vectors.
    EXPECT_TRUE(made == committed) << "run tools/last-light and commit resources/LastLight.webp";
}

TEST(LastLightPainting, TheBoatLiesWhereTheMaskSaysAndTheFileDecodesAtItsSize) {
    test::application();
    const std::optional<QImage> art = loadWelcomeArt(std::string(KELMO_RESOURCES) + "/" + kLastLightFile);
    ASSERT_TRUE(art);
    ASSERT_EQ(art->size(), QSize(kPaintingWidth, kPaintingHeight));
    // Weighted sum of the stored channel values, from 0 for black to 1 for white.
    const auto luma = [&](int x, int y) {
        const QColor c = art->pixelColor(x, y);
        return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    };
    // The hull and the mast are dark against the water and the sky; the sail is light.
    EXPECT_LT(luma(1230, 648), 0.12);
    EXPECT_LT(luma(1215, 520), 0.2);
    EXPECT_GT(luma(1240, 590), 0.6);
    EXPECT_GT(luma(1200, 530), luma(1215, 520) + 0.2);  // the sky beside the mast
}

}  // namespace
}  // namespace kelmo
