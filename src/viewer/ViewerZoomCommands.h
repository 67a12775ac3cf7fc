#pragma once
// What the zoom controls show and do, as pure functions of the layout, the stored
// zoom and whether the controls are usable: the zoom out, percentage and zoom in
// buttons, the context menu's "Fit Image" and fixed percentages, and the keys that
// reach them. The widget only copies these onto its buttons and menu.
#include <array>
#include <string>

#include "viewer/ViewerGeometry.h"

namespace kelmo {

enum class ViewerZoomCommand { zoomOut, toggle, zoomIn, fitImage, percent50, percent100, percent200, percent400, percent800 };

inline constexpr std::array<ViewerZoomCommand, 6> kViewerZoomMenu = {
    ViewerZoomCommand::fitImage,   ViewerZoomCommand::percent50,  ViewerZoomCommand::percent100,
    ViewerZoomCommand::percent200, ViewerZoomCommand::percent400, ViewerZoomCommand::percent800};

struct ViewerZoomInputs {
    ViewerLayout layout;
    ViewerZoom zoom;
    bool available = false;  // not loading, with a preview and a decoded source
};

struct ViewerZoomCommandState {
    std::string title;           // the label, or the menu entry's title ("Fit", "150%", "Fit Image", "50%")
    std::string accessibleName;  // buttons only
    std::string accessibleValue; // the percentage button only
    std::string help;            // the tooltip, buttons only
    bool enabled = false;
    bool checked = false;        // the percentage button while zoomed: drawn in the accent
};

ViewerZoomCommandState viewerZoomCommandState(ViewerZoomCommand command, const ViewerZoomInputs& in);
// The zoom the command stores.
ViewerZoom runViewerZoomCommand(ViewerZoomCommand command, const ViewerLayout& layout, const ViewerZoom& zoom);

// The keys, in Qt's portable text: each command's own, then the standard zoom keys.
struct ViewerZoomKey {
    const char* key;
    ViewerZoomCommand command;
};
inline constexpr std::array<ViewerZoomKey, 3> kViewerZoomKeys = {
    ViewerZoomKey{"Ctrl+-", ViewerZoomCommand::zoomOut},
    ViewerZoomKey{"Ctrl+=", ViewerZoomCommand::zoomIn},
    ViewerZoomKey{"Z", ViewerZoomCommand::toggle},
};

}  // namespace kelmo
