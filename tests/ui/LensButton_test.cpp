/*
 * Checks the button's measurements, look and fills as plain functions first, then the LensButton
 * widget that has to agree with them, and last how desktop settings are read from published
 * values. The function tests run through tables and need no widget. The widget tests create the
 * application first, and the press test also switches the shared DesktopSettings between normal
 * and reduced motion, so it must put them back when it ends.
 */
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QTest>

#include "ui/StudioShell.h"
#include "ui/DesktopSettings.h"
#include "ui/LensButton.h"

namespace kelmo {
namespace {

TEST(LensButton, HeightsAndPaddingsByControlSize) {
    // A framed text button adds its padding on both sides of this label: 80 + 2 * 9 = 98 up to
    // regular size, and 80 + 2 * 14 = 108 from large on. Its height is fixed at 30 or 36, whatever
    // the label's 17.
    const QSize label(80, 17);
    struct Case {
        ControlSize size;
        bool framed, iconOnly;
        QSize expected;
        int padding;
    };
    const Case cases[] = {
        {ControlSize::mini, true, false, {98, 30}, 9},
        {ControlSize::small, true, false, {98, 30}, 9},
        {ControlSize::regular, true, false, {98, 30}, 9},
        {ControlSize::large, true, false, {108, 36}, 14},
        {ControlSize::extraLarge, true, false, {108, 36}, 14},
        // An icon-only framed button is a 30-point circle at every size.
        {ControlSize::mini, true, true, {30, 30}, 0},
        {ControlSize::regular, true, true, {30, 30}, 0},
        {ControlSize::large, true, true, {30, 30}, 0},
        {ControlSize::extraLarge, true, true, {30, 30}, 0},
        // Unframed: the label's own size, no padding.
        {ControlSize::regular, false, false, {80, 17}, 0},
        {ControlSize::large, false, false, {80, 17}, 0},
    };
    for (const Case& c : cases) {
        const LensMetrics metrics = lensMetrics(c.size, c.framed, c.iconOnly, label);
        EXPECT_EQ(metrics.size, c.expected) << int(c.size) << c.framed << c.iconOnly;
        EXPECT_EQ(metrics.horizontalPadding, c.padding);
    }
}

TEST(LensButton, PressDisabledAndReducedMotion) {
    struct Case {
        bool enabled;
        qreal press;
        bool reduceMotion;
        LensLook look;
    };
    const Case cases[] = {
        {true, 0, false, {1, 0, 1}},
        {true, 1, false, {1, -0.1, 0.98}},
        {false, 0, false, {0.55, 0, 1}},
        {true, 1, true, {1, -0.1, 1}},  // darkens, never scales
        {true, 0.5, false, {1, -0.05, 0.99}},
    };
    // Brightness and scale follow the press amount linearly: at 0.5 the brightness is -0.1 * 0.5 =
    // -0.05 and the scale 1 - 0.02 * 0.5 = 0.99. They are compared within 1e-12 because such
    // products may differ in the last bits.
    for (const Case& c : cases) {
        const LensLook look = lensLook(c.enabled, c.press, c.reduceMotion);
        EXPECT_DOUBLE_EQ(look.opacity, c.look.opacity);
        EXPECT_NEAR(look.brightness, c.look.brightness, 1e-12);
        EXPECT_NEAR(look.scale, c.look.scale, 1e-12);
    }
    EXPECT_EQ(lensPressDuration(false), 120);
    EXPECT_EQ(lensPressDuration(true), 0);
}

TEST(LensButton, FillsAndBorders) {
    const QGradientStops prominent = lensFill(true, false);
    ASSERT_EQ(prominent.size(), 3);
    EXPECT_EQ(prominent[1].second, QColor(18, 92, 240));
    for (bool visible : {false, true}) EXPECT_EQ(lensFill(true, visible), prominent) << "high visibility keeps the blue";
    const QGradientStops glass = lensFill(false, false);
    ASSERT_EQ(glass.size(), 2);
    // A colour stores its alpha in whole steps, so the fraction read back may be slightly off the
    // one set, hence the tolerance.
    EXPECT_NEAR(glass[0].second.alphaF(), 0.6, 0.01);
    EXPECT_NEAR(glass[1].second.alphaF(), 0.46, 0.01);
    // With high visibility the glass fill turns fully opaque, so nothing behind the button shows
    // through.
    for (const auto& stop : lensFill(false, true)) EXPECT_EQ(stop.second.alpha(), 255);
    EXPECT_DOUBLE_EQ(lensBorderOpacity(false), 0.29);
    EXPECT_DOUBLE_EQ(lensBorderOpacity(true), 0.6);
}

TEST(LensButton, TheWidgetTakesItsSizeFromTheStyle) {
    test::application();
    LensButton text(QStringLiteral("Export"));
    applyLensButtonStyle(text, false);
    EXPECT_TRUE(text.prominent());
    EXPECT_EQ(text.sizeHint().height(), 30);
    // The extra 18 is the 9-point padding on both sides. At large size it becomes 28, twice 14,
    // which also shows that a size set after the style still takes effect.
    EXPECT_EQ(text.sizeHint().width(), text.labelSize().width() + 18);
    text.setControlSize(ControlSize::large);
    EXPECT_EQ(text.sizeHint().height(), 36);
    EXPECT_EQ(text.sizeHint().width(), text.labelSize().width() + 28);

    LensButton icon;
    icon.setSymbol(QStringLiteral("plus"));
    applyLensButtonStyle(icon, true);
    for (ControlSize size : {ControlSize::mini, ControlSize::large}) {
        icon.setControlSize(size);
        EXPECT_EQ(icon.sizeHint(), QSize(30, 30));
    }

    LensButton welcome(QStringLiteral("New project"));
    // This button never gets applyLensButtonStyle, so its size comes from the label frame alone:
    // 17 on each side adds 34 to the text's width, and 50 is the whole height.
    welcome.setLabelFrame(17, 50);
    EXPECT_EQ(welcome.sizeHint().height(), 50) << "unframed: the label's own frame";
    EXPECT_EQ(welcome.sizeHint().width(), QFontMetrics(welcome.font()).horizontalAdvance("New project") + 34);
}

TEST(LensButton, APressAnimatesUnlessMotionIsReduced) {
    test::application();
    auto& settings = DesktopSettings::shared();
    LensButton button(QStringLiteral("Continue"));
    button.resize(button.sizeHint());
    button.show();

    settings.set(false, false);
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    // Read straight after the press, before the animation has had time to finish. The wait below
    // then needs the amount to reach exactly 1.0, not merely come close.
    EXPECT_TRUE(button.pressAnimating());
    EXPECT_TRUE(test::waitFor([&] { return button.pressAmount() == 1.0; }));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());

    settings.set(true, false);
    // The first release must have run back to 0 before the next press; otherwise an animation left
    // over from it could be mistaken for one started by the second press.
    EXPECT_TRUE(test::waitFor([&] { return button.pressAmount() == 0.0; }));
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_FALSE(button.pressAnimating());
    EXPECT_EQ(button.pressAmount(), 1.0) << "darkened at once";
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    // The settings object is shared by the whole process, so later tests would inherit reduced
    // motion without this. The checks above are all EXPECTs, which carry on after a failure, so
    // this line is still reached.
    settings.set(false, false);
}

TEST(DesktopSettings, WhatThePortalPublishes) {
    using Values = DesktopSettings::Values;
    struct Case {
        const char* name;
        Values values;
        bool reduceMotion, contrast;
    };
    const Case cases[] = {
        {"nothing published", {}, false, false},
        {"reduced motion", {{"org.freedesktop.appearance/reduced-motion", QVariant(uint(1))}}, true, false},
        {"no reduced motion", {{"org.freedesktop.appearance/reduced-motion", QVariant(uint(0))}}, false, false},
        {"GNOME without animations", {{"org.gnome.desktop.interface/enable-animations", QVariant(false)}}, true, false},
        {"GNOME with animations", {{"org.gnome.desktop.interface/enable-animations", QVariant(true)}}, false, false},
        {"higher contrast", {{"org.freedesktop.appearance/contrast", QVariant(uint(1))}}, false, true},
        {"GNOME high contrast", {{"org.gnome.desktop.a11y.interface/high-contrast", QVariant(true)}}, false, true},
        {"a mistyped value", {{"org.freedesktop.appearance/contrast", QVariant(QStringLiteral("1"))}}, false, false},
    };
    // Both functions work on a plain map keyed by namespace, slash and key, so no bus is needed.
    // enable-animations counts in reverse: false means reduced motion. A value of the wrong type
    // is ignored even where it could be converted, as the string "1" shows, and a missing key
    // leaves the setting off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopSettings::reduceMotionFrom(c.values), c.reduceMotion);
        EXPECT_EQ(DesktopSettings::increasedContrastFrom(c.values), c.contrast);
    }
}

}  // namespace
}  // namespace kelmo
