/*
 * Derives a tile's picture, badges, opacity and spoken words from the shot's state alone, and
 * names the symbols the badges are drawn with.
 */
#include "app/TileLook.h"

namespace kelmo {

TileLook tileLook(const TileInputs& in) {
    TileLook look;
    // The first match wins, so a failed shot that still has a picture shows the picture and no
    // warning.
    look.picture = in.hasThumb         ? TilePicture::thumb
                   : in.hasCameraThumb ? TilePicture::cameraThumb
                   : in.failed         ? TilePicture::warning
                                       : TilePicture::spinner;
    // The current shot stays at full opacity even while choosing, marked or not.
    if (in.current) look.opacity = 1;
    else if (in.choosing) look.opacity = in.marked ? 1 : 0.55;
    else look.opacity = 0.81;
    look.versionBadge = in.versionB;
    look.clipBadge = in.clip;
    look.flagBadge = in.flag;
    if (in.choosing)
        look.choice = in.current ? ChoiceBadge::reference : in.marked ? ChoiceBadge::included : ChoiceBadge::excluded;
    look.outlined = in.current;

    // "Reference" wins over "Included", and both are spoken outside choosing mode too, where no
    // choice badge shows.
    std::string first = in.current ? "Reference" : in.marked ? "Included" : "";
    std::string second = !in.flag ? "" : *in.flag == ShotFlag::pick ? "Picked" : "Rejected";
    look.accessibilityValue = first;
    if (!first.empty() && !second.empty()) look.accessibilityValue += ", ";
    look.accessibilityValue += second;
    return look;
}

const char* choiceSymbol(ChoiceBadge badge) {
    switch (badge) {
    case ChoiceBadge::reference: return "star.circle.fill";
    case ChoiceBadge::included: return "checkmark.circle.fill";
    case ChoiceBadge::excluded: return "circle";
    case ChoiceBadge::none: break;
    }
    return "";
}

const char* flagSymbol(ShotFlag flag) { return flag == ShotFlag::pick ? "flag.fill" : "xmark"; }

}  // namespace kelmo
