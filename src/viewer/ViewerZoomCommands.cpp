/*
 * Describes each zoom command for the interface and carries it out. viewerZoomCommandState gives
 * its texts and whether it is enabled, and runViewerZoomCommand returns the resulting zoom for the
 * caller to apply. Both leave the limits and steps to ViewerZoomSteps and share percentOf for the
 * fixed percentages.
 */
#include "viewer/ViewerZoomCommands.h"

#include "viewer/ViewerZoomSteps.h"

namespace kelmo {

namespace {

int percentOf(ViewerZoomCommand command) {
    switch (command) {
        case ViewerZoomCommand::percent50: return 50;
        case ViewerZoomCommand::percent100: return 100;
        case ViewerZoomCommand::percent200: return 200;
        case ViewerZoomCommand::percent400: return 400;
        case ViewerZoomCommand::percent800: return 800;
        // Reached only by a command that is not a percentage. A new command without its own case
        // in the switches below would land in their default branches and be treated as 0 %.
        default: return 0;
    }
}

}  // namespace

ViewerZoomCommandState viewerZoomCommandState(ViewerZoomCommand command, const ViewerZoomInputs& in) {
    namespace steps = ViewerZoomSteps;
    const bool fit = in.zoom.isFit();
    ViewerZoomCommandState s;
    switch (command) {
        case ViewerZoomCommand::zoomOut:
            // Values are matched to fields by position, here and in the next two cases, so they
            // depend on the struct's field order.
            s = {"", "Zoom out", "", "Zoom out  Ctrl+\u2212", steps::canZoomOut(in.zoom)};
            break;
        case ViewerZoomCommand::zoomIn:
            s = {"", "Zoom in", "", "Zoom in  Ctrl++", steps::canZoomIn(in.layout)};
            break;
        case ViewerZoomCommand::toggle: {
            const std::string text = steps::percentageText(in.layout, in.zoom);
            // The label shows the current percentage, while the help texts name what the next use
            // does: actual pixels from fit, fit from any other zoom.
            s = {text, fit ? "View actual pixels" : "Fit image", text,
                 fit ? "View at 100%  Z  \u00b7  Double-click a detail to center it"
                     : "Fit image  Z  \u00b7  Drag or scroll to pan",
                 true, !fit};
            break;
        }
        case ViewerZoomCommand::fitImage:
            s.title = "Fit Image";
            s.enabled = true;
            break;
        default: {
            const int p = percentOf(command);
            s.title = std::to_string(p) + "%";
            s.enabled = steps::isPercentEnabled(in.layout, p);
            break;
        }
    }
    // Applied last so that it also turns off toggle and fitImage, which are set to enabled above.
    s.enabled = s.enabled && in.available;
    return s;
}

// Does not look at the enabled state; a caller that must respect it has to ask
// viewerZoomCommandState first.
ViewerZoom runViewerZoomCommand(ViewerZoomCommand command, const ViewerLayout& layout, const ViewerZoom& zoom) {
    namespace steps = ViewerZoomSteps;
    switch (command) {
        case ViewerZoomCommand::zoomOut: return steps::zoomOut(layout);
        case ViewerZoomCommand::zoomIn: return steps::zoomIn(layout);
        case ViewerZoomCommand::toggle: return steps::toggle(layout, zoom);
        case ViewerZoomCommand::fitImage: return ViewerZoom::fit();
        default: return steps::percent(layout, percentOf(command));
    }
}

}  // namespace kelmo
