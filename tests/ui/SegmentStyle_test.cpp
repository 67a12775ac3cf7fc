#include <gtest/gtest.h>

#include "ui/SegmentStyle.h"

namespace kelmo {
namespace {

TEST(SegmentStyle, OnlyTheOuterEndsAreRoundedAndInnerEdgesShareOneHairline) {
    struct Case {
        int index, count;
        const char* left;
        const char* right;
        bool leftHairline;
    };
    const Case cases[] = {
        {0, 1, "6px", "6px", true},  // a lone segment is a whole capsule
        {0, 2, "6px", "0px", true},
        {1, 2, "0px", "6px", false},
        {0, 3, "6px", "0px", true},
        {1, 3, "0px", "0px", false},
        {2, 3, "0px", "6px", false},
    };
    for (const Case& c : cases) {
        const QString sheet = segmentStyleSheet(c.index, c.count);
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-top-left-radius: %1;").arg(c.left)));
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-bottom-left-radius: %1;").arg(c.left)));
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-top-right-radius: %1;").arg(c.right)));
        EXPECT_TRUE(sheet.contains(QStringLiteral("border-bottom-right-radius: %1;").arg(c.right)));
        EXPECT_EQ(sheet.contains(QStringLiteral("border-left: none;")), !c.leftHairline);
    }
    // Apart from its ends every segment looks the same.
    EXPECT_EQ(segmentStyleSheet(1, 3), segmentStyleSheet(1, 4));
}

}  // namespace
}  // namespace kelmo
