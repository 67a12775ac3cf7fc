#pragma once
// The one look of the whole application: the dark Fusion palette, the two accent
// colours, the window background, the text styles the screens use, and the glass
// that panels, banners and capsules are drawn on. Every view takes its colours and
// fonts from here, so the screens read as one program.
#include <QColor>
#include <QFont>
#include <QRectF>

class QPushButton;
class QString;
class QWidget;

class QApplication;
class QPainter;

namespace kelmo {

// The shared accent of active and selected states.
QColor lensCyan();
// The middle stop of the prominent button fill.
QColor lensBlue();
// The window background: a vertical gradient between these two greys, top to bottom.
QColor windowTop();
QColor windowBottom();
// The navy of the welcome screen.
QColor welcomeNavy();
// Secondary text on the dark background.
QColor secondaryText();
// The orange of warnings: clipping, unsaved work, a flagged shot, an export caution.
QColor warningOrange();
// The hairline between groups of menu items, light enough to read on the dark menus.
QColor separatorColor();
// Sets a label's or button's text colour through its palette (alpha kept); disabled, the
// colour dims as the palette's own disabled text does.
void setTextColor(QWidget* widget, const QColor& color);
// A one-pixel line in the separator colour (alpha kept), across `orientation`'s
// direction; a vertical one is `length` tall when length > 0.
QWidget* separatorLine(Qt::Orientation orientation, QWidget* parent, int length = 0);
// A flat cyan text button, left-aligned, for actions that read as links ("Remove",
// "Reset canvas"); dimmed when disabled.
QPushButton* linkButton(const QString& text, QWidget* parent);

// Fusion with the dark palette, and the text styles' base font.
void applyDarkAppearance(QApplication& app);

// The text styles the screens name, from the largest down. Sizes are in device-
// independent pixels, so layouts measured in points keep their proportions.
enum class TextStyle { largeTitle, title2, title3, headline, body, callout, caption, caption2 };

struct TextStyleSpec {
    TextStyle style;
    const char* name;
    int pixelSize;
    QFont::Weight weight;
};
// One row per style, in the order of the enumeration.
const TextStyleSpec& textStyleSpec(TextStyle style);
QFont textFont(TextStyle style);
QFont textFont(TextStyle style, QFont::Weight weight);
// A font of the system family at a pixel size and weight.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The font with equal-width (tabular) digits, for figures that change in place (a
// zoom percentage, a size, counts, levels): the font itself when its digits are equal
// already, else the first common desktop family whose digits are, at its size and
// weight. Whether a font's ten digits all take the same advance:
QFont tabularFigures(QFont font);
bool hasTabularDigits(const QFont& font);

// Glass: a translucent dark fill with a hairline border, in a rounded rectangle of
// the given corner radius (half the height gives a capsule). With high visibility
// the fill is opaque and the border stronger.
void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, bool highVisibility = false);

}  // namespace kelmo
