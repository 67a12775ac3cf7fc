#include <gtest/gtest.h>

#include <QImage>

#include "app/AppFixtures.h"
#include "app/Icons.h"
#include "shoot/views/ShootStrip.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

using namespace shoot;

TEST(ShootTile, BadgesCastASoftShadowWithoutOffset) {
    test::application();
    ShootTileDelegate delegate;
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap& star = delegate.badge("star.fill", accentColor(), ratio);
        const int side = ShootTileDelegate::kBadge + 2 * ShootTileDelegate::kBadgeMargin;
        EXPECT_EQ(star.size(), QSize(side, side) * ratio);
        EXPECT_EQ(&star, &delegate.badge("star.fill", accentColor(), ratio)) << "drawn once";
        const QImage badge = star.toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage glyph = symbolPixmap("star.fill", {ShootTileDelegate::kBadge, ShootTileDelegate::kBadge},
                                          accentColor(), ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const int margin = int(ShootTileDelegate::kBadgeMargin * ratio);
        int halo = 0, left = 0, right = 0;
        for (int y = 0; y < badge.height(); ++y)
            for (int x = 0; x < badge.width(); ++x) {
                const QPoint g(x - margin, y - margin);
                const int glyphAlpha = glyph.rect().contains(g) ? qAlpha(glyph.pixel(g)) : 0;
                const QRgb p = badge.pixel(x, y);
                if (glyphAlpha != 0 || qAlpha(p) == 0) continue;
                // Beside the glyph only the shadow: black, at most a third opaque.
                ++halo;
                EXPECT_EQ(qRed(p) + qGreen(p) + qBlue(p), 0) << x << "," << y;
                EXPECT_LE(qAlpha(p), 85) << x << "," << y;
                (x < badge.width() / 2 ? left : right) += qAlpha(p);
            }
        EXPECT_GT(halo, 12 * ratio) << "the glyph has a halo";
        // No offset: the shadow spreads evenly to both sides of the symmetric star.
        EXPECT_NEAR(double(left) / right, 1.0, 0.15);
        EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0) << "the margin holds the whole blur";
    }
}

}  // namespace
}  // namespace kelmo
