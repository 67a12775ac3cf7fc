/*
 * Checks the fonts, colours, application style and palette that widgets share, and how menus and
 * sliders behave under them. The first two tests compare tables of expected values with the fonts
 * returned and with a label's palette. The others call applyDarkAppearance on the application
 * object, then look at its palette and style, a menu's drawn pixels or a slider's value after a
 * click. That call changes application-wide state, so each test that relies on the dark look
 * applies it itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProxyStyle>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include "ui/TestApplication.h"
#include "ui/Appearance.h"

namespace kelmo {
namespace {

TEST(Appearance, OneTableOfTextStyles) {
    struct Case {
        TextStyle style;
        const char* name;
        int pixels;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {TextStyle::largeTitle, "large title", 26, QFont::Normal}, {TextStyle::title2, "title 2", 17, QFont::Normal},
        {TextStyle::title3, "title 3", 15, QFont::Normal},         {TextStyle::headline, "headline", 13, QFont::DemiBold},
        {TextStyle::body, "body", 13, QFont::Normal},              {TextStyle::callout, "callout", 12, QFont::Normal},
        {TextStyle::caption, "caption", 11, QFont::Normal},        {TextStyle::caption2, "caption 2", 10, QFont::Normal},
    };
    test::application();
    for (const Case& c : cases) {
        const TextStyleSpec& spec = textStyleSpec(c.style);
        EXPECT_EQ(spec.style, c.style);
        EXPECT_STREQ(spec.name, c.name);
        EXPECT_EQ(textFont(c.style).pixelSize(), c.pixels) << c.name;
        EXPECT_EQ(textFont(c.style).weight(), c.weight) << c.name;
        // A weight given by the caller replaces the style's own: headline, DemiBold in the table,
        // comes back Bold here.
        EXPECT_EQ(textFont(c.style, QFont::Bold).weight(), QFont::Bold);
    }
}

TEST(Appearance, ASetTextColourDimsWhenTheWidgetIsDisabled) {
    test::application();
    QLabel label("00:04.12");
    setTextColor(&label, QColor(255, 140, 0, 200));
    const struct {
        QPalette::ColorGroup group;
        QColor expected;
    } cases[] = {{QPalette::Active, QColor(255, 140, 0, 200)},
                 {QPalette::Inactive, QColor(255, 140, 0, 200)},
                 {QPalette::Disabled, QColor(255, 140, 0, 200 * 110 / 255)}};
    // Labels draw with WindowText and buttons with ButtonText, so both roles must carry the
    // colour. Only the disabled alpha differs: 200 * 110 / 255 is integer arithmetic, 22000 / 255
    // cut to 86.
    for (const auto& c : cases) {
        EXPECT_EQ(label.palette().color(c.group, QPalette::WindowText), c.expected) << int(c.group);
        EXPECT_EQ(label.palette().color(c.group, QPalette::ButtonText), c.expected) << int(c.group);
    }
}

TEST(Appearance, TheAccentsAndTheDarkPalette) {
    EXPECT_EQ(lensCyan(), QColor(42, 191, 255));
    EXPECT_EQ(lensBlue(), QColor(18, 92, 240));
    EXPECT_EQ(windowTop().red(), 29);
    EXPECT_EQ(windowBottom().red(), 15);
    QApplication& app = test::application();
    applyDarkAppearance(app);
    auto* style = qobject_cast<QProxyStyle*>(app.style());
    // The next line dereferences the cast's result, which is null for any other kind of style, so
    // the test has to stop here.
    ASSERT_TRUE(style);
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    const QPalette palette = QApplication::palette();
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 40);
    EXPECT_GT(palette.color(QPalette::WindowText).lightness(), 200);
    EXPECT_EQ(palette.color(QPalette::Link), lensCyan());
    EXPECT_EQ(app.style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
}

TEST(Appearance, MenuSeparatorsStandOutFromTheDarkMenu) {
    QApplication& app = test::application();
    applyDarkAppearance(app);
    QMenu menu;
    menu.addAction(QStringLiteral("Undo"));
    QAction* separator = menu.addSeparator();
    menu.addAction(QStringLiteral("Redo"));
    // The menu is never shown, so it is polished and sized by hand before its picture and the
    // separator's geometry are read.
    menu.ensurePolished();
    menu.adjustSize();
    const QImage drawn = menu.grab().toImage();
    const QRect line = menu.actionGeometry(separator);
    ASSERT_FALSE(line.isEmpty());
    // Sampled two pixels in from the left edge, which gives the menu's background only while the
    // separator's line is inset further than that. The loop then scans every row at the centre
    // column, so the line may lie on any of them.
    const QColor background = QColor::fromRgb(drawn.pixel(line.left() + 2, line.center().y()));
    int brightest = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        brightest = std::max(brightest, QColor::fromRgb(drawn.pixel(line.center().x(), y)).lightness());
    EXPECT_GE(brightest - background.lightness(), 20) << "the separator reads against the menu";
}

TEST(Appearance, AClickOnASlidersGrooveSetsTheValueUnderThePointer) {
    QApplication& app = test::application();
    applyDarkAppearance(app);
    struct Case {
        const char* name;
        const char* sheet;
    };
    const Case cases[] = {
        {"the shared style", ""},
        {"a slider with a style sheet of its own",
         "QSlider::groove:horizontal { height: 4px; } QSlider::handle:horizontal { width: 14px; margin: -5px 0; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSlider slider(Qt::Horizontal);
        slider.setStyleSheet(QString::fromLatin1(c.sheet));
        slider.setRange(0, 1000);
        slider.setPageStep(100);
        slider.resize(400, 24);
        slider.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 12));
        // A click at x = 300 of 400 is three quarters along, so 750 of 1000. The tolerance of 30
        // leaves room for the handle's width: with a 14-pixel handle, (300 - 7) / (400 - 14) gives
        // about 759. A page step from 0 would stop at 100.
        EXPECT_NEAR(slider.value(), 750, 30) << "not one page step";
    }
}

}  // namespace
}  // namespace kelmo
