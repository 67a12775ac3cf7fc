/*
 * Checks what the shot strip draws and says by reading rendered pixels and tooltip text back. The
 * first test asks the delegate for a badge pixmap and compares it with the bare symbol. The other
 * two fill the view's strip model, then size and show the view, since the tile rectangles they
 * sample come from its layout. Expected positions derive from the delegate's own constants and
 * button rectangle, so the tests follow a change in tile size.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include "ui/StudioShell.h"
#include "ui/Icons.h"
#include "shoot/views/ShootStrip.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

using namespace shoot;

// The badge must be the glyph plus a black blur around it. The test lays the bare glyph over the
// badge and judges only the pixels that the glyph leaves empty.
TEST(ShootTile, BadgesCastASoftShadowWithoutOffset) {
    test::application();
    ShootTileDelegate delegate;
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap& star = delegate.badge("star.fill", accentColor(), ratio);
        const int side = ShootTileDelegate::kBadge + 2 * ShootTileDelegate::kBadgeMargin;
        EXPECT_EQ(star.size(), QSize(side, side) * ratio);
        // Comparing addresses rather than contents proves that a second request with the same
        // symbol, colour and ratio returns the stored pixmap.
        EXPECT_EQ(&star, &delegate.badge("star.fill", accentColor(), ratio)) << "drawn once";
        const QImage badge = star.toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage glyph = symbolPixmap("star.fill", {ShootTileDelegate::kBadge, ShootTileDelegate::kBadge},
                                          accentColor(), ratio)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        // Pixel loops run in device pixels, so the logical margin is scaled too; it shifts a badge
        // position to the matching glyph position.
        const int margin = int(ShootTileDelegate::kBadgeMargin * ratio);
        int halo = 0, left = 0, right = 0;
        for (int y = 0; y < badge.height(); ++y)
            for (int x = 0; x < badge.width(); ++x) {
                const QPoint g(x - margin, y - margin);
                // Positions in the margin fall outside the glyph image and count as empty, which
                // also keeps pixel() within its bounds.
                const int glyphAlpha = glyph.rect().contains(g) ? qAlpha(glyph.pixel(g)) : 0;
                const QRgb p = badge.pixel(x, y);
                // Even faint glyph edges are skipped, because accent colour mixed in there would
                // break the black check.
                if (glyphAlpha != 0 || qAlpha(p) == 0) continue;
                // Beside the glyph only the shadow: black, at most a third opaque.
                ++halo;
                EXPECT_EQ(qRed(p) + qGreen(p) + qBlue(p), 0) << x << "," << y;
                // An alpha of 85 out of 255 is one third.
                EXPECT_LE(qAlpha(p), 85) << x << "," << y;
                (x < badge.width() / 2 ? left : right) += qAlpha(p);
            }
        EXPECT_GT(halo, 12 * ratio) << "the glyph has a halo";
        // No offset: the shadow spreads evenly to both sides of the symmetric star.
        EXPECT_NEAR(double(left) / right, 1.0, 0.15);
        EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0) << "the margin holds the whole blur";
    }
}

// Three tiles with the same grey poster differ only in state: row 0 is focused, row 1 is plain and
// row 2 has a problem. Any colour difference at the same spot therefore comes from that state.
TEST(ShootTile, TilesOfOneKindShareTheirDrawingAndShowTheirOwnState) {
    test::application();
    ShootStripView view;
    std::vector<TileData> tiles(3);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles[i].url = Url::fromFilePath("/shoot/" + std::to_string(i) + ".jpg");
        tiles[i].poster = QImage(40, 30, QImage::Format_RGB32);
        tiles[i].poster.fill(QColor(128, 128, 128));
    }
    tiles[0].isFocused = true;
    tiles[2].problem = QStringLiteral("The file is missing.");
    view.stripModel().setTiles(tiles);
    view.resize(600, 82);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    // Takes a point relative to the tile's top left corner. visualRect() is in viewport
    // coordinates, which fits the image because the viewport itself was grabbed.
    auto at = [&](int row, QPoint p) {
        return QColor(shot.pixel(view.visualRect(view.stripModel().index(row)).topLeft() + p));
    };
    // The focus ring is the accent, the other tiles' border a faint white.
    const QColor focused = at(0, {1, ShootTileDelegate::kHeight / 2});
    EXPECT_GT(focused.blue(), 200);
    EXPECT_LT(focused.red(), 120);
    const QColor plain = at(1, {1, ShootTileDelegate::kHeight / 2});
    EXPECT_LT(plain.blue(), 200);
    // The include button on an included tile; none on the tile with a problem,
    // which shows its poster there.
    const QPoint button =
        ShootTileDelegate::includeButtonRect(QRect(0, 0, ShootTileDelegate::kWidth, ShootTileDelegate::kHeight))
            .center() +
        QPoint(-4, 0);
    const QColor poster = at(2, button);
    EXPECT_NEAR(poster.red(), 128, 3);
    EXPECT_NEAR(poster.blue(), 128, 3);
    const QColor included = at(1, button);
    // Bare poster grey (128, 128, 128) would score 0 here: no gap between blue and red, and
    // lightness 128. A tint or a clear change in brightness passes 40; pure white, for instance,
    // scores 127.
    EXPECT_GT(std::abs(included.blue() - included.red()) + std::abs(included.lightness() - 128), 40);
}

TEST(ShootTile, TheIncludeButtonSaysWhatAClickDoes) {
    test::application();
    ShootStripView view;
    struct Case {
        bool included;
        std::optional<QString> problem;
        // The expected tooltip over the button, and the expected accessible description, which is
        // empty when the tile offers no button.
        QString help, name;
    };
    // The help texts all differ, so a tip left over from one case cannot satisfy the next. The
    // last tile is included as well, showing that a problem takes precedence over the include
    // state.
    const Case cases[] = {
        {true, std::nullopt, "Skip this shot", "Skip IMG_1.jpg"},
        {false, std::nullopt, "Include this shot", "Include IMG_1.jpg"},
        {true, QStringLiteral("The file is missing."), "The file is missing.", ""},  // no button: the tile's help
    };
    for (const Case& c : cases) {
        TileData tile;
        tile.url = Url::fromFilePath("/shoot/IMG_1.jpg");
        tile.name = QStringLiteral("IMG_1.jpg");
        tile.isIncluded = c.included;
        tile.problem = c.problem;
        view.stripModel().setTiles({tile});
        view.resize(600, 82);
        view.show();
        const QModelIndex index = view.stripModel().index(0);
        EXPECT_EQ(index.data(Qt::AccessibleDescriptionRole).toString(), c.name);
        const QPoint button = ShootTileDelegate::includeButtonRect(view.visualRect(index)).center();
        // The event is sent by hand, so no hover delay is involved; it needs the position both in
        // the viewport and on the screen.
        QHelpEvent help(QEvent::ToolTip, button, view.viewport()->mapToGlobal(button));
        QApplication::sendEvent(view.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), c.help) << c.included;
        QToolTip::hideText();
    }
}

}  // namespace
}  // namespace kelmo
