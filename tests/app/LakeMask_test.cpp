#include <gtest/gtest.h>

#include "app/BoatShape.h"
#include "app/LakeMask.h"
#include "ui/TestApplication.h"
#include "platform/core/Sha256.h"

namespace kelmo {
namespace {

// The mask pixel over a painting pixel.
int at(const QImage& channel, double x, double y) {
    return channel.constScanLine(int((y - 468) * 2))[int((x - 1150) * 2)];
}

TEST(LakeMask, ShapesInTheirChannels) {
    test::application();
    const LakeMask mask = makeLakeMask();
    ASSERT_EQ(mask.hull.size(), QSize(320, 400));
    ASSERT_EQ(mask.sail.size(), QSize(320, 400));
    ASSERT_EQ(mask.hull.format(), QImage::Format_Grayscale8);

    struct Case {
        const char* what;
        double x, y;
        int hull, sail;
    };
    const Case cases[] = {
        {"hull middle", 1230, 648, 255, 0},
        {"hull near the bow", 1180, 645, 255, 0},
        {"mast, where the sail lies behind it", 1215, 560, 255, 255},
        {"mast top", 1215, 500, 255, 0},
        {"sail middle", 1240, 590, 0, 255},
        {"sail near the head", 1258, 500, 0, 255},
        {"sky above the boat", 1230, 470, 0, 0},
        {"water below the hull", 1230, 665, 0, 0},
        {"left of the boat", 1152, 560, 0, 0},
        {"right of the boat", 1305, 560, 0, 0},
        {"between mast and sail", 1200, 530, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(at(mask.hull, c.x, c.y), c.hull) << c.what;
        EXPECT_EQ(at(mask.sail, c.x, c.y), c.sail) << c.what;
    }
    // The rigging is a thin antialiased line: along the aft stay, from (1264, 479) to
    // (1291, 633), the strongest mask pixel across each row is well lit, and three
    // painting pixels beside it nothing is.
    for (double y = 530; y < 600; y += 10) {
        const double x = 1264 + (1291 - 1264) * (y - 479) / (633 - 479);
        int strongest = 0;
        for (double dx = -1; dx <= 1; dx += 0.5) strongest = std::max(strongest, at(mask.hull, x + dx, y));
        EXPECT_GE(strongest, 200) << y;
        EXPECT_EQ(at(mask.hull, x + 3, y), 0) << y;
        EXPECT_EQ(at(mask.sail, x + 3, y), 0) << y;
    }
}

TEST(LakeMask, InterleavedAndGolden) {
    test::application();
    const LakeMask mask = makeLakeMask();
    const std::vector<std::uint8_t> rg = mask.interleaved();
    ASSERT_EQ(rg.size(), 320u * 400u * 2u);
    // Byte 2k is R and 2k + 1 is G of pixel k, rows from the top.
    const int u = int((1230 - 1150) * 2), v = int((648 - 468) * 2);
    EXPECT_EQ(rg[(std::size_t(v) * 320 + u) * 2], 255);
    EXPECT_EQ(rg[(std::size_t(v) * 320 + u) * 2 + 1], 0);
    const std::string digest = sha256Hex({reinterpret_cast<const char*>(rg.data()), rg.size()});
    EXPECT_EQ(digest, "9385e5cd40c2694dd222073c10331033d273a5a8fff18828162a7c9a2008ef37");
}

TEST(LakeMask, EveryShapeInsideTheRegion) {
    const BoatShape& boat = boatShape();
    for (const QRectF& bounds : {boat.hull.boundingRect(), boat.mast, boat.rigging.boundingRect(), boat.sail.boundingRect()}) {
        EXPECT_TRUE(kBoatRegion.contains(bounds)) << bounds.x() << "," << bounds.y() << " " << bounds.width() << "×"
                                                  << bounds.height();
    }
}

}  // namespace
}  // namespace kelmo
