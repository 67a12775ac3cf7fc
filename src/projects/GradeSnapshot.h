#pragma once
// The current shot as a sheet saw it when it opened, and the grade that applying a
// LUT to it would give. Sheets work on the snapshot off the main thread; the studio
// compares it with the document again before anything is saved.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/develop/Looks.h"
#include "platform/core/CanonicalText.h"
#include "platform/core/Url.h"
#include "platform/pixel/Image.h"
#include "projects/LUTOption.h"
#include "projects/Session.h"
#include "records/Frame.h"
#include "records/Grade.h"

namespace kelmo {

// The file each cube of the look library was read from, by name; cubes that belong to
// the program have none.
using LibraryOrigins = std::unordered_map<std::string, Url, CanonicalHash, CanonicalEqual>;

struct GradeSnapshot {
    Frame frame;
    pixel::Image image;  // the very recipe the studio's source held (compared by identity)
    double time = 0;
    std::vector<pixel::Image> frames;  // neighbour frames; empty for photos
    Engine::CubeLibrary library;
    LUTTable luts;           // the document's LUT links
    LibraryOrigins origins;  // where the library's cubes came from
    std::uint64_t readID = 0;
    std::uint64_t libraryRevision = 0;
};

// The name under which a LUT choice is known in the look library: its own name when it
// has no file; else the name under which `luts` already links that file; else the
// first of its name, then the name followed by a space and 2, 3 and so on, that is
// neither a built-in look nor a built-in camera conversion and is not linked to another
// file. Never fails.
std::string lookName(const LUTTable& luts, const LUTOption& option);

// The snapshot's grade with the LUT applied, under lookName's name: as the camera input
// at full strength (`asCameraInput`), else as the look at `strength` (0 to 1). Throws
// Problem: "Already applied as the camera input.", "Choose a camera input LUT.", "This
// look is unavailable.", "Choose a strength between 0 and 100%.". Changes nothing.
Grade gradeApplyingLUT(const LUTOption& option, bool asCameraInput, double strength, const GradeSnapshot& snapshot);

}  // namespace kelmo
