/*
 * Checks that the empty project screen presents its title to assistive technology as a heading
 * named by the title's text.
 */
#include "app/EmptySetScreen.h"

#include <gtest/gtest.h>

#include <QAccessible>

#include "app/AppFixtures.h"
#include "ui/ElidedLabel.h"

namespace kelmo {
namespace {

TEST(EmptySetScreen, TheTitleIsAnnouncedAsAHeadingWithItsText) {
    test::application();
    EmptySetScreen screen;
    screen.resize(800, 600);
    screen.show();
    auto* title = screen.findChild<ElidedLabel*>();
    ASSERT_TRUE(title);
    // The second name shows that the accessible name follows each setTitle call and does not keep
    // the first text it was given.
    for (const QString& name : {QStringLiteral("Trip to the Lakes"), QStringLiteral("Untitled project")}) {
        screen.setTitle(name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(title);
        ASSERT_TRUE(accessible);
        EXPECT_EQ(accessible->text(QAccessible::Name), name);
        EXPECT_EQ(accessible->role(), QAccessible::Heading);
    }
}

}  // namespace
}  // namespace kelmo
