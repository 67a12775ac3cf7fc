/*
 * Paints and measures a button made of a symbol, a title or both, set side by side or with the
 * symbol above. The setters store a property and ask for a repaint, a new layout or both,
 * according to what it affects. sizeHint() and paintEvent() add up the same parts with the same
 * spacings, so a change to one has to be made in the other or the content no longer fits its
 * button. A click can also open an attached menu.
 */
#include "inspector/views/PanelButton.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include "ui/Appearance.h"
#include "ui/Icons.h"

namespace kelmo {

namespace {
constexpr int kSpacingBeside = 5, kSpacingAbove = 4;
}

PanelButton::PanelButton(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The menu is looked up at click time, so it can be set or replaced later. It opens 2 points
    // below the button's lower left corner.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (menu_) menu_->popup(mapToGlobal(QPoint(0, height() + 2)));
    });
}

void PanelButton::setShape(Shape shape) {
    shape_ = shape;
    updateGeometry();
    update();
}
void PanelButton::setArrangement(Arrangement arrangement) {
    arrangement_ = arrangement;
    updateGeometry();
    update();
}
void PanelButton::setSymbolSize(int side) {
    symbolSide_ = side;
    updateGeometry();
    update();
}
// Only the ink colour depends on this, so a repaint is enough and the layout is left alone.
void PanelButton::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    update();
}
void PanelButton::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    update();
}
// Null leaves a button that merely emits clicked.
void PanelButton::setMenu(QMenu* menu) { menu_ = menu; }
void PanelButton::setPadding(int horizontal, int vertical) {
    horizontal_ = horizontal;
    vertical_ = vertical;
    updateGeometry();
}
void PanelButton::setMinimumHeightHint(int height) {
    minimumHeight_ = height;
    updateGeometry();
}

// Qt calls this on a click, where a checkable button would otherwise toggle. Unchecking is left to
// setChecked() or an exclusive group.
void PanelButton::nextCheckState() {
    // A chosen segment stays chosen when clicked again.
    if (isCheckable() && !isChecked()) setChecked(true);
}

// Text 40 wide and 14 high with an 18 symbol gives 40 × 36 above (18 + 4 + 14) and 63 × 18 beside
// (40 + 5 + 18). Padding of 8 and 4 turns the latter into 79 × 26.
QSize PanelButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const int symbolWidth = symbol_.isEmpty() ? 0 : symbolSide_;
    QSize label;
    if (arrangement_ == Arrangement::above) {
        label = QSize(std::max(textWidth, symbolWidth),
                      symbolWidth + (textWidth ? kSpacingAbove + metrics.height() : 0));
    } else {
        const int gap = (textWidth && symbolWidth) ? kSpacingBeside : 0;
        label = QSize(textWidth + gap + symbolWidth, std::max(metrics.height(), symbolWidth));
    }
    // The plain shape ignores the padding, yet the minimum height still applies to it.
    const int h = shape_ == Shape::plain ? 0 : horizontal_, v = shape_ == Shape::plain ? 0 : vertical_;
    return QSize(label.width() + 2 * h, std::max(label.height() + 2 * v, minimumHeight_));
}

QSize PanelButton::minimumSizeHint() const {
    QSize size = sizeHint();
    // With an expanding policy the button may shrink to 40 points, because paintEvent() elides the
    // title.
    if (sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) size.setWidth(std::min(size.width(), 40));
    return size;
}

void PanelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.4);
    // The half-point inset keeps the one-point outline inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (shape_ == Shape::bordered) {
        int fill = isChecked() ? 84 : 20;
        // Pressing wins over hovering: a checked button held down gets 84 + 18 = 102, an unchecked
        // one under the pointer 20 + 10 = 30.
        if (isDown()) fill += 18;
        else if (underMouse() && isEnabled()) fill += 10;
        painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
        painter.setBrush(QColor(255, 255, 255, fill));
        painter.drawRoundedRect(bounds, 7, 7);
    } else if (isDown()) {
        // Multiplied rather than set, so the opacity chosen above is kept as a factor.
        painter.setOpacity(painter.opacity() * 0.6);
    }

    // The segment not chosen reads quieter than the chosen one.
    const QColor ink = active_ ? lensCyan()
                       : (isCheckable() && !isChecked()) ? secondaryText()
                                                         : palette().color(QPalette::ButtonText);
    const QFontMetrics metrics(font());
    const QString title = text();
    const bool hasSymbol = !symbol_.isEmpty();
    const QPixmap symbol = hasSymbol ? symbolPixmap(symbol_, QSize(symbolSide_, symbolSide_), ink, devicePixelRatioF())
                                     : QPixmap();
    painter.setFont(font());
    painter.setPen(ink);
    if (arrangement_ == Arrangement::above) {
        const int total = (hasSymbol ? symbolSide_ : 0) + (title.isEmpty() ? 0 : kSpacingAbove + metrics.height());
        int y = (height() - total) / 2;
        if (hasSymbol) {
            painter.drawPixmap(QPoint((width() - symbolSide_) / 2, y), symbol);
            y += symbolSide_ + kSpacingAbove;
        }
        painter.drawText(QRect(2, y, width() - 4, metrics.height()), Qt::AlignCenter,
                         metrics.elidedText(title, Qt::ElideRight, width() - 4));
        return;
    }
    const int textWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    const int gap = (textWidth && hasSymbol) ? kSpacingBeside : 0;
    const int total = textWidth + gap + (hasSymbol ? symbolSide_ : 0);
    // When the content is too wide it starts at the left edge and the title gives way: at width 50
    // with an 18 symbol, x becomes 23 and 27 points remain for the elided text.
    int x = std::max(0, (width() - total) / 2);
    if (hasSymbol) {
        painter.drawPixmap(QPoint(x, (height() - symbolSide_) / 2), symbol);
        x += symbolSide_ + gap;
    }
    if (textWidth)
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(title, Qt::ElideRight, width() - x));
}

}  // namespace kelmo
