/*
 * Checks the layer between the zoom controls and the zoom arithmetic. viewerZoomCommandState()
 * turns a command, layout and stored zoom into texts and flags, and runViewerZoomCommand() returns
 * the zoom that the command leads to. Both are called with values alone, so no widget is needed,
 * and the inputs come from one helper that builds layout and zoom together.
 */
#include "viewer/ViewerZoomCommands.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

using C = ViewerZoomCommand;

// An 800 × 600 view at display scale 1 whose image fits at `fit`.
ViewerZoomInputs at(double fit, std::optional<double> scale, bool available = true) {
    // An empty scale means fit. The picture size follows from the wanted fit: 0.4 gives 2000 ×
    // 1500 pixels, which fill the 800 × 600 view exactly at that scale. The layout is made from
    // the same zoom that is returned beside it, so the two cannot disagree.
    const ViewerZoom zoom{scale, {0.5, 0.5}};
    return {ViewerLayout::make({800, 600}, {800 / fit, 600 / fit}, 1, zoom), zoom, available};
}

TEST(ViewerZoomCommands, WhatEachControlShowsAsAFunctionOfTheZoom) {
    // The rows sit on both sides of the limits. Zoom in is on at 7.99 and off at 8. At a fit of
    // 0.6, 50% would be smaller than the fitted picture and is off. At 2.6667 the same holds for
    // 200%, yet 100% stays on. Rows that leave out the last value compare with the default of
    // checked.
    struct Case {
        const char* name;
        ViewerZoomInputs in;
        C command;
        ViewerZoomCommandState want;
    } cases[] = {
        {"fitted: zoom out off", at(0.4, {}), C::zoomOut, {"", "Zoom out", "", "Zoom out  Ctrl+\u2212", false}},
        {"fitted: zoom in on", at(0.4, {}), C::zoomIn, {"", "Zoom in", "", "Zoom in  Ctrl++", true}},
        {"fitted: the label reads Fit in white", at(0.4, {}), C::toggle,
         {"Fit", "View actual pixels", "Fit", "View at 100%  Z  \u00b7  Double-click a detail to center it", true,
          false}},
        {"zoomed: the percentage in the accent", at(0.4, 1.5), C::toggle,
         {"150%", "Fit image", "150%", "Fit image  Z  \u00b7  Drag or scroll to pan", true, true}},
        {"zoomed: zoom out on", at(0.4, 1.5), C::zoomOut, {"", "Zoom out", "", "Zoom out  Ctrl+\u2212", true}},
        {"at 8: zoom in off", at(0.4, 8), C::zoomIn, {"", "Zoom in", "", "Zoom in  Ctrl++", false}},
        {"just under 8: zoom in on", at(0.4, 7.99), C::zoomIn, {"", "Zoom in", "", "Zoom in  Ctrl++", true}},
        {"fit 0.6: 50% off", at(0.6, {}), C::percent50, {"50%", "", "", "", false}},
        {"fit 0.6: 100% on", at(0.6, {}), C::percent100, {"100%", "", "", "", true}},
        {"fit 0.6: 200% on", at(0.6, {}), C::percent200, {"200%", "", "", "", true}},
        {"fit 0.4: 50% on", at(0.4, {}), C::percent50, {"50%", "", "", "", true}},
        {"small image: 100% always on", at(2.6667, {}), C::percent100, {"100%", "", "", "", true}},
        {"small image: 200% off", at(2.6667, {}), C::percent200, {"200%", "", "", "", false}},
        {"Fit Image", at(0.4, 2), C::fitImage, {"Fit Image", "", "", "", true}},
        {"loading: the label off too", at(0.4, 1.5, false), C::toggle,
         {"150%", "Fit image", "150%", "Fit image  Z  \u00b7  Drag or scroll to pan", false, true}},
        {"loading: Fit Image off", at(0.4, 2, false), C::fitImage, {"Fit Image", "", "", "", false}},
        {"loading: zoom in off", at(0.4, {}, false), C::zoomIn, {"", "Zoom in", "", "Zoom in  Ctrl++", false}},
    };
    for (const auto& c : cases) {
        const auto got = viewerZoomCommandState(c.command, c.in);
        EXPECT_EQ(got.title, c.want.title) << c.name;
        EXPECT_EQ(got.accessibleName, c.want.accessibleName) << c.name;
        EXPECT_EQ(got.accessibleValue, c.want.accessibleValue) << c.name;
        EXPECT_EQ(got.help, c.want.help) << c.name;
        // When the viewer is loading, the commands turn off but keep their texts, so the label
        // still reads 150%.
        EXPECT_EQ(got.enabled, c.want.enabled) << c.name;
        EXPECT_EQ(got.checked, c.want.checked) << c.name;
    }
}

TEST(ViewerZoomCommands, EachCommandStoresTheStepsZoom) {
    const auto fitted = at(0.4, {});
    // From a fit of 0.4 the next fixed step up is 0.5.
    EXPECT_DOUBLE_EQ(*runViewerZoomCommand(C::zoomIn, fitted.layout, fitted.zoom).scale, 0.5);
    // Below 0.75 the next step is 0.5, which is smaller than the fit of 0.6, so zooming out lands
    // on fit instead.
    EXPECT_TRUE(runViewerZoomCommand(C::zoomOut, at(0.6, 0.75).layout, at(0.6, 0.75).zoom).isFit());
    const ViewerZoom actual = runViewerZoomCommand(C::toggle, fitted.layout, fitted.zoom);
    EXPECT_EQ(actual, (ViewerZoom{1.0, {0.5, 0.5}}));
    // The menu's 100% and the toggle must store the same zoom, anchor included.
    EXPECT_EQ(runViewerZoomCommand(C::percent100, fitted.layout, fitted.zoom), actual);
    EXPECT_DOUBLE_EQ(*runViewerZoomCommand(C::percent400, fitted.layout, fitted.zoom).scale, 4);
    const auto zoomed = at(0.4, 2);
    EXPECT_TRUE(runViewerZoomCommand(C::toggle, zoomed.layout, zoomed.zoom).isFit());
    EXPECT_TRUE(runViewerZoomCommand(C::fitImage, zoomed.layout, zoomed.zoom).isFit());
}

// Titles come from the state function in the order of the menu array, so reordering or adding an
// entry there changes this list.
TEST(ViewerZoomCommands, TheMenuListsFitThenTheFixedPercentages) {
    std::vector<std::string> titles;
    for (C c : kViewerZoomMenu) titles.push_back(viewerZoomCommandState(c, at(0.4, {})).title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Fit Image", "50%", "100%", "200%", "400%", "800%"}));
}

}  // namespace
}  // namespace kelmo
