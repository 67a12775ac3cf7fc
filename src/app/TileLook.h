#pragma once
// What one filmstrip tile shows, as a pure function of the shot's state: which
// picture, the four corner badges, the dimming, the outline and the words a screen
// reader speaks. The delegate only paints this record.
#include <optional>
#include <string>

#include "records/ShotFlag.h"

namespace kelmo {

struct TileInputs {
    bool current = false;   // the selected shot
    bool marked = false;    // chosen for matching or export
    bool choosing = false;  // choosing mode is on
    bool clip = false;      // a movie file
    bool versionB = false;  // Version B is the shown grade
    std::optional<ShotFlag> flag;
    bool hasThumb = false, hasCameraThumb = false, failed = false;
};

enum class TilePicture { thumb, cameraThumb, warning, spinner };
// The top-right badge while choosing: the reference, an included shot, or another.
enum class ChoiceBadge { none, reference, included, excluded };

struct TileLook {
    TilePicture picture = TilePicture::spinner;
    double opacity = 1;
    bool versionBadge = false;  // "B", top left
    bool clipBadge = false;     // the camera symbol, bottom right
    std::optional<ShotFlag> flagBadge;  // bottom left
    ChoiceBadge choice = ChoiceBadge::none;
    bool outlined = false;  // the cyan outline of the current shot
    std::string accessibilityValue;  // "Reference, Picked", "Included", ""
};

TileLook tileLook(const TileInputs& in);

// The symbol of each badge.
const char* choiceSymbol(ChoiceBadge badge);
const char* flagSymbol(ShotFlag flag);

}  // namespace kelmo
