/*
 * Derives everything the tool row shows from one set of inputs, keeping no state between calls.
 * viewerToolsState fills the flags and texts, using the small formatters for shares and sizes.
 */
#include "viewer/ViewerToolsState.h"

#include <cmath>
#include <cstdio>

#include "engine/develop/FramingGeometry.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {

std::string upper(std::string text) {
    // Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The side as a whole number toward zero; a side that is not a number shows as 0.
long long whole(double side) { return std::isfinite(side) ? static_cast<long long>(std::trunc(side)) : 0; }

}  // namespace

std::string shareText(double share) {
    // Keeps a small share from reading as none: 0.04 would print as "0.0%", which is left for a
    // true 0.
    if (share > 0 && share < 0.1) return "<0.1%";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share);
    return text;
}

std::string sizeText(double width, double height) {
    return std::to_string(whole(width)) + " × " + std::to_string(whole(height));
}

// Allows half a point of excess: a worded width of 100.4 fits 100, 100.6 does not.
bool wordedFiguresFit(double givenWidth, double wordedWidth) { return wordedWidth <= givenWidth + 0.5; }

ViewerToolsState viewerToolsState(const ViewerToolsInputs& in) {
    ViewerToolsState s;
    s.enabled = !in.loading;
    s.showsB = in.hasCurrent && in.versionB;
    s.helpA = "Switch to version A";
    s.helpB = in.hasCurrent && in.hasAlternate ? "Switch to version B" : "Make a second version from A";

    // Needs both source sides; without them, or for a clip, size and extension stay empty.
    s.stillInfo = in.hasCurrent && !isClipFile(in.path) && in.sourceWidth && in.sourceHeight;
    if (s.stillInfo) {
        double w = *in.sourceWidth, h = *in.sourceHeight;
        if (in.crop) {
            // The size shown is the one after cropping, worked out from the source's sides.
            const auto crop = cropSize(*in.crop, w, h);
            w = crop.width;
            h = crop.height;
        }
        s.size = sizeText(w, h);
        s.extension = upper(lowercaseExtension(in.path));
    }

    s.histogram = !in.playing && in.hasAnalysis;
    s.capsule = !in.playing;
    s.clippingOn = in.showClipping;
    s.pickerOn = in.picking;
    s.figures = in.showClipping && in.hasAnalysis;
    const std::string black = shareText(in.nearBlack), white = shareText(in.nearWhite);
    s.black = "Black " + black;
    s.white = "White " + white;
    s.blackArrow = "↗ " + black;
    s.whiteArrow = "↘ " + white;
    // "On" without figures covers the time before an analysis exists, when the shares hold no
    // measured value.
    if (!in.showClipping) s.clippingValue = "Off";
    else if (!in.hasAnalysis) s.clippingValue = "On";
    else s.clippingValue = "Near black " + black + ", near white " + white;
    return s;
}

}  // namespace kelmo
