#include "ui/Appearance.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

#include <array>

namespace kelmo {

QColor lensCyan() { return QColor(42, 191, 255); }
QColor lensBlue() { return QColor(18, 92, 240); }
QColor windowTop() { return QColor::fromRgbF(0.115f, 0.115f, 0.115f); }
QColor windowBottom() { return QColor::fromRgbF(0.057f, 0.057f, 0.057f); }
QColor welcomeNavy() { return QColor::fromRgbF(0.024f, 0.075f, 0.165f); }
QColor secondaryText() { return QColor(235, 235, 245, 153); }
QColor warningOrange() { return QColor(255, 159, 10); }
QColor separatorColor() { return QColor(255, 255, 255, 46); }

namespace {
// Disabled text keeps its colour at this share of its alpha, as the dark palette's
// disabled grey is its text grey at 110 of 255.
constexpr int kDisabledAlpha = 110;
}  // namespace

void setTextColor(QWidget* widget, const QColor& color) {
    QColor disabled = color;
    disabled.setAlpha(color.alpha() * kDisabledAlpha / 255);
    QPalette palette = widget->palette();
    for (auto role : {QPalette::WindowText, QPalette::ButtonText}) {
        palette.setColor(QPalette::Active, role, color);
        palette.setColor(QPalette::Inactive, role, color);
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    widget->setPalette(palette);
}

QWidget* separatorLine(Qt::Orientation orientation, QWidget* parent, int length) {
    // Filled from the palette: a style sheet colour given by name would lose the alpha.
    auto* line = new QWidget(parent);
    if (orientation == Qt::Horizontal) {
        line->setFixedHeight(1);
    } else {
        line->setFixedWidth(1);
        if (length > 0) line->setFixedHeight(length);
    }
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, separatorColor());
    line->setPalette(palette);
    return line;
}

QPushButton* linkButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // Colours as rgba(): a colour by name would drop the alpha that dims the disabled state.
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; text-align: left; }"
                                         "QPushButton:disabled { color: rgba(235,235,245,110); }")
                              .arg(lensCyan().name()));
    return button;
}

namespace {
constexpr std::array<TextStyleSpec, 8> kTextStyles = {{
    {TextStyle::largeTitle, "large title", 26, QFont::Normal},
    {TextStyle::title2, "title 2", 17, QFont::Normal},
    {TextStyle::title3, "title 3", 15, QFont::Normal},
    {TextStyle::headline, "headline", 13, QFont::DemiBold},
    {TextStyle::body, "body", 13, QFont::Normal},
    {TextStyle::callout, "callout", 12, QFont::Normal},
    {TextStyle::caption, "caption", 11, QFont::Normal},
    {TextStyle::caption2, "caption 2", 10, QFont::Normal},
}};
}  // namespace

const TextStyleSpec& textStyleSpec(TextStyle style) { return kTextStyles[static_cast<std::size_t>(style)]; }

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont result = QApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

bool hasTabularDigits(const QFont& font) {
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char digit = '1'; digit <= '9'; ++digit)
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) > 0.01) return false;
    return true;
}

QFont tabularFigures(QFont font) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    if (hasTabularDigits(font)) return font;
    for (const char* family : {"Noto Sans", "DejaVu Sans", "Liberation Sans", "Nimbus Sans"}) {
        QFont other = font;
        other.setFamilies({QString::fromLatin1(family)});
        if (QFontInfo(other).family() == QLatin1String(family) && hasTabularDigits(other)) return other;
    }
    return font;
}

QFont textFont(TextStyle style) { return textFont(style, textStyleSpec(style).weight); }

QFont textFont(TextStyle style, QFont::Weight weight) { return systemFont(textStyleSpec(style).pixelSize, weight); }

namespace {
// Fusion as the program uses it: dialog buttons carry their words only, without the
// icon theme's pictures, which do not belong to the program's own symbols; a slider
// jumps to a click on its groove.
class KelmoStyle final : public QProxyStyle {
public:
    KelmoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        // A click on a slider's groove sets the value under the pointer (and the drag
        // goes on from there), as on the desktops the program follows; Fusion would move
        // one page step towards it.
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    // Fusion draws a menu separator in a shade of the window colour, which on the
    // dark palette is as dark as the menu itself; it is drawn here in a light hairline.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator ||
            !item->text.isEmpty()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const int margin = 5;
        const qreal y = item->rect.center().y() + 0.5;
        painter->save();
        painter->setPen(QPen(separatorColor(), 1));
        painter->drawLine(QPointF(item->rect.left() + margin, y), QPointF(item->rect.right() - margin, y));
        painter->restore();
    }
};
}  // namespace

void applyDarkAppearance(QApplication& app) {
    app.setStyle(new KelmoStyle);
    const QColor text(235, 235, 240);
    const QColor dimmed(235, 235, 240, kDisabledAlpha);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(29, 29, 31));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(20, 20, 22));
    dark.setColor(QPalette::AlternateBase, QColor(36, 36, 40));
    dark.setColor(QPalette::ToolTipBase, QColor(44, 44, 48));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, dimmed);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(48, 48, 52));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, QColor(70, 70, 76));
    dark.setColor(QPalette::Midlight, QColor(56, 56, 60));
    dark.setColor(QPalette::Mid, QColor(40, 40, 44));
    dark.setColor(QPalette::Dark, QColor(18, 18, 20));
    dark.setColor(QPalette::Shadow, QColor(0, 0, 0));
    dark.setColor(QPalette::Highlight, lensBlue());
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, lensCyan());
    dark.setColor(QPalette::LinkVisited, lensCyan());
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, dimmed);
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 66));
    app.setPalette(dark);
    app.setFont(systemFont(textStyleSpec(TextStyle::body).pixelSize));
}

void paintGlass(QPainter& painter, const QRectF& rect, qreal radius, bool highVisibility) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, highVisibility ? QColor(30, 32, 38) : QColor(34, 36, 42, 222));
    const QRectF hairline = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(255, 255, 255, highVisibility ? 153 : 36), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(hairline, std::max<qreal>(radius - 0.5, 0), std::max<qreal>(radius - 0.5, 0));
    painter.restore();
}

}  // namespace kelmo
