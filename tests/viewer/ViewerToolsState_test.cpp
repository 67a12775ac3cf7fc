/*
 * Checks how the viewer's tool row is derived from plain inputs, without building a widget. The
 * main table starts from one ordinary still, lets a case change a few inputs, runs
 * viewerToolsState() and checks the fields that the change should affect. Two smaller tests pin
 * the rounding of shares and the width at which the worded figures fit.
 */
#include "viewer/ViewerToolsState.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

// A still with a decoded source and an analysis, nothing switched on.
ViewerToolsInputs still() {
    // The fractional sizes and the shares are chosen to expose rounding: 6000.7 would become 6001
    // if rounded, and 0.05 falls below the smallest share shown as a number.
    ViewerToolsInputs in;
    in.hasCurrent = true;
    in.path = "/shots/Harbour.jpg";
    in.sourceWidth = 6000.7;
    in.sourceHeight = 4000.2;
    in.hasAnalysis = true;
    in.nearBlack = 0.05;
    in.nearWhite = 12.34;
    return in;
}

// Shares are already percentages, so 100 means the whole picture. The limit of 0.1 is tested
// before rounding: 0.0999 gives “<0.1%” although one decimal would read 0.1. An exact 0 is kept
// apart as “0.0%”, and 99.96 rounds up to “100.0%”.
TEST(ViewerToolsState, SharesShowOneDecimalAndATinyShareAsBelowOneTenth) {
    const std::pair<double, const char*> cases[] = {
        {0.05, "<0.1%"}, {0, "0.0%"}, {0.1, "0.1%"}, {12.34, "12.3%"}, {0.0001, "<0.1%"}, {100, "100.0%"},
        {0.0999, "<0.1%"}, {99.96, "100.0%"},
    };
    for (const auto& [share, text] : cases) EXPECT_EQ(shareText(share), text) << share;
}

TEST(ViewerToolsState, OneTableOfWhatTheRowShows) {
    struct Case {
        const char* name;
        // Plain function pointers, so the lambdas in the table cannot capture anything. A case has
        // to express itself through the inputs and the resulting state.
        void (*change)(ViewerToolsInputs&);
        void (*check)(const ViewerToolsState&);
    };
    const Case cases[] = {
        {"a still: everything, the size cut toward zero and the extension in capitals",
         [](ViewerToolsInputs&) {},
         [](const ViewerToolsState& s) {
             EXPECT_TRUE(s.enabled);
             EXPECT_TRUE(s.stillInfo);
             EXPECT_EQ(s.size, "6000 × 4000");
             EXPECT_EQ(s.extension, "JPG");
             EXPECT_TRUE(s.histogram);
             EXPECT_TRUE(s.capsule);
             // The analysis is there, but the figures also need the stripes switched on.
             EXPECT_FALSE(s.figures);
             EXPECT_EQ(s.clippingValue, "Off");
         }},
        {"stripes on with an analysis: both figure forms and the spoken value",
         [](ViewerToolsInputs& in) { in.showClipping = true; },
         [](const ViewerToolsState& s) {
             EXPECT_TRUE(s.figures);
             EXPECT_TRUE(s.clippingOn);
             // The labels reuse the share format: 0.05 reads “<0.1%” and 12.34 reads “12.3%”.
             EXPECT_EQ(s.black, "Black <0.1%");
             EXPECT_EQ(s.white, "White 12.3%");
             EXPECT_EQ(s.blackArrow, "↗ <0.1%");
             EXPECT_EQ(s.whiteArrow, "↘ 12.3%");
             EXPECT_EQ(s.clippingValue, "Near black <0.1%, near white 12.3%");
         }},
        {"no analysis: no histogram, the symbol alone, On",
         [](ViewerToolsInputs& in) {
             in.hasAnalysis = false;
             in.showClipping = true;
         },
         [](const ViewerToolsState& s) {
             // Without an analysis the histogram goes but the capsule stays, so the stripes can
             // still be switched. With no shares to speak, the value falls back to a bare “On”.
             EXPECT_FALSE(s.histogram);
             EXPECT_TRUE(s.capsule);
             EXPECT_FALSE(s.figures);
             EXPECT_EQ(s.clippingValue, "On");
         }},
        {"no analysis and stripes off: Off",
         [](ViewerToolsInputs& in) { in.hasAnalysis = false; },
         [](const ViewerToolsState& s) { EXPECT_EQ(s.clippingValue, "Off"); }},
        {"playing: only the version switch remains",
         [](ViewerToolsInputs& in) {
             in.playing = true;
             in.path = "/shots/Walk.MOV";
             in.showClipping = true;
         },
         [](const ViewerToolsState& s) {
             EXPECT_TRUE(s.enabled);
             EXPECT_FALSE(s.stillInfo);
             // The analysis and the stripes are still on in the inputs, so playing alone must hide
             // the histogram and the capsule.
             EXPECT_FALSE(s.histogram);
             EXPECT_FALSE(s.capsule);
         }},
        {"a clip at rest has no still information",
         [](ViewerToolsInputs& in) { in.path = "/shots/Walk.m4v"; },
         [](const ViewerToolsState& s) {
             // The extension marks the clip, so its still information stays hidden at rest, even
             // though a source size is known.
             EXPECT_FALSE(s.stillInfo);
             EXPECT_TRUE(s.capsule);
         }},
        {"without a source the still information waits",
         [](ViewerToolsInputs& in) { in.sourceWidth.reset(); },
         [](const ViewerToolsState& s) { EXPECT_FALSE(s.stillInfo); }},
        {"loading: the switch and the capsule are disabled",
         [](ViewerToolsInputs& in) { in.loading = true; },
         [](const ViewerToolsState& s) { EXPECT_FALSE(s.enabled); }},
        {"no second version: B offers to make one",
         [](ViewerToolsInputs&) {},
         [](const ViewerToolsState& s) {
             EXPECT_FALSE(s.showsB);
             // The help for A stays the same even while A is the version shown.
             EXPECT_EQ(s.helpA, "Switch to version A");
             EXPECT_EQ(s.helpB, "Make a second version from A");
         }},
        {"B exists but A is shown: B offers to switch",
         [](ViewerToolsInputs& in) { in.hasAlternate = true; },
         [](const ViewerToolsState& s) {
             EXPECT_FALSE(s.showsB);
             EXPECT_EQ(s.helpB, "Switch to version B");
         }},
        {"B shown",
         [](ViewerToolsInputs& in) {
             in.versionB = true;
             in.hasAlternate = true;
         },
         [](const ViewerToolsState& s) {
             EXPECT_TRUE(s.showsB);
             EXPECT_EQ(s.helpB, "Switch to version B");
         }},
        {"no current shot: A, and B offers to make one",
         [](ViewerToolsInputs& in) {
             in.hasCurrent = false;
             in.versionB = true;
             in.hasAlternate = true;
         },
         [](const ViewerToolsState& s) {
             // Without a current shot, the version flags left in the inputs are ignored, and the
             // state reads as if there were no second version.
             EXPECT_FALSE(s.showsB);
             EXPECT_EQ(s.helpB, "Make a second version from A");
             EXPECT_FALSE(s.stillInfo);
         }},
        {"a cropped still shows the crop's size",
         [](ViewerToolsInputs& in) {
             in.sourceWidth = 6000;
             in.sourceHeight = 4000;
             // Aspect 1 cuts 6000 × 4000 to a square of 4000, and zoom 2 halves each side to 2000.
             Framing crop;
             crop.aspect = 1;
             crop.zoom = 2;
             in.crop = crop;
         },
         [](const ViewerToolsState& s) { EXPECT_EQ(s.size, "2000 × 2000"); }},
        {"the picker armed",
         [](ViewerToolsInputs& in) { in.picking = true; },
         [](const ViewerToolsState& s) { EXPECT_TRUE(s.pickerOn); }},
    };
    for (const Case& c : cases) {
        // The checks run inside shared lambdas, so the trace is what tells a failing case from its
        // neighbours.
        SCOPED_TRACE(c.name);
        // Fresh inputs for every case keep one change from leaking into the next.
        ViewerToolsInputs in = still();
        c.change(in);
        c.check(viewerToolsState(in));
    }
}

// A width equal to the need is enough: 120 of 120 fits, while 119 does not.
TEST(ViewerToolsState, TheWordedFiguresNeedTheirWholeWidth) {
    EXPECT_TRUE(wordedFiguresFit(120, 120));
    EXPECT_TRUE(wordedFiguresFit(200, 120));
    EXPECT_FALSE(wordedFiguresFit(119, 120));
}

}  // namespace
}  // namespace kelmo
