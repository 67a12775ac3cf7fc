/*
 * Drives one strip through the calls a studio would make and checks what it then reports. The
 * first test covers the order in which recently used addresses give way. The second follows one
 * address from placeholder to developed thumbnail to stored sample, and then through the
 * forgetting of all of it.
 */
#include "studio/Filmstrip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmo {
namespace {

Url item(std::size_t i) { return Url::fromFilePath("/set/IMG_" + std::to_string(i) + ".jpg"); }

TEST(Filmstrip, PastTheLimitTheOldestRecordOutsideTheNeighbourhoodGoes) {
    Filmstrip strip;
    for (std::size_t i = 0; i < Filmstrip::kLimit; ++i) EXPECT_FALSE(strip.touch(item(i)));
    strip.setNearby({item(0), item(1)});
    strip.touch(item(2));  // used again: no longer the oldest
    // With kLimit + 1 addresses in play one must go: 0 and 1 are nearby and 2 was just touched,
    // which leaves 3 as the oldest candidate. The result names the address given up, and nullopt
    // would mean that there was still room.
    EXPECT_EQ(strip.touch(item(Filmstrip::kLimit)), item(3));
    strip.forget(item(3));
    EXPECT_EQ(strip.recentCount(), Filmstrip::kLimit);
    EXPECT_FALSE(strip.isRecent(item(3)));
}

TEST(Filmstrip, ADevelopedThumbnailReplacesThePlaceholderAndForgettingDropsBoth) {
    Filmstrip strip;
    std::vector<Filmstrip::Property> announced;
    QObject::connect(&strip, &Filmstrip::changed, [&](Filmstrip::Property p) { announced.push_back(p); });
    strip.showPlaceholder(item(0), Picture(4, 4, pixel::PixelFormat::RGBA8));
    strip.showThumb(item(0), Picture(8, 8, pixel::PixelFormat::RGBA8));
    EXPECT_TRUE(strip.cameraThumbs().empty());
    EXPECT_EQ(strip.thumbs().at(item(0)).width(), 8);
    // The order counts as well as the content. The placeholder announces cameraThumbs once; the
    // developed thumbnail announces it again as the placeholder leaves, and then thumbs.
    EXPECT_EQ(announced, (std::vector<Filmstrip::Property>{Filmstrip::Property::cameraThumbs,
                                                           Filmstrip::Property::cameraThumbs,
                                                           Filmstrip::Property::thumbs}));
    strip.storeSample(item(0), pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 4, 4}), 0.25, 3);
    EXPECT_EQ(strip.sampleTime(item(0)), 3);
    // Returning true keeps a sample. The exact comparison holds because 0.25 is handed back as it
    // was stored.
    strip.keepSamples([](const Url&, double key) { return key == 0.25; });
    EXPECT_TRUE(strip.hasSample(item(0)));
    strip.forget(item(0));
    EXPECT_FALSE(strip.hasSample(item(0)));
    EXPECT_TRUE(strip.thumbs().empty());
    EXPECT_EQ(strip.sampleTime(item(0)), 0);
}

}  // namespace
}  // namespace kelmo
