#pragma once
// Looks: the creative finish of a grade, the last step of the develop chain. Five
// looks are built in and made of fixed colour steps; every other look name refers to
// a cube in the studio's cube table ("Winter", an imported LUT, or a built-in camera
// conversion). Engine::applyLook turns the grade's look and strength into steps on a
// picture; it builds the recipe only and never fails.
#include "engine/cubes/Cube.h"
#include "platform/core/CanonicalText.h"
#include "records/Grade.h"
#include "platform/pixel/Image.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelmo::Engine {

// The studio's table of cubes by name; names compare under canonical equivalence,
// so a look named "Café" finds its cube whichever way the accent is written.
using CubeLibrary = std::unordered_map<std::string, Cube, CanonicalHash, CanonicalEqual>;

// The built-in looks by their exact names, in menu order.
inline constexpr std::array<std::string_view, 5> kBuiltInLooks = {"Clean", "Honey", "Chrome", "Mist", "Mono"};
// Case-sensitive.
bool isBuiltInLook(std::string_view name);

// The look names the program brings itself, in the order the look tiles show them:
// the five built-in looks and the bundled Winter cube.
inline constexpr std::array<std::string_view, 6> kBuiltInLookNames = {"Clean", "Winter", "Honey",
                                                                      "Chrome", "Mist",   "Mono"};
inline bool isBuiltInLookName(std::string_view name) {
    for (auto builtIn : kBuiltInLookNames)
        if (builtIn == name) return true;
    return false;
}

// The grade's look (`look`) at its strength (`mix`), reading `camera` to choose how a
// cube look sees its values:
// - strength 0 or less, "Clean", or a name that is neither built in nor in `cubes`:
//   the picture itself, unchanged;
// - a built-in look: its steps;
// - a cube: its sRGB look filter (a built-in conversion used as a look: its own
//   conversion at offset 0), unless the grade's camera conversion outputs a log
//   profile and the look is not "Winter": then the cube applied to Rec.709-encoded
//   values (Cube::apply with the Rec.709 space).
// Below strength 1 the result is a linear blend from the picture (0) to the look (1);
// the extent is always the picture's. Safe on any thread.
pixel::Image applyLook(const pixel::Image& image, const Grade& grade, const CubeLibrary& cubes);
// The same with the look's cube already found: `cube` is the table's cube under the
// look's name, or null when the table has none (not read for a built-in look).
pixel::Image applyLook(const pixel::Image& image, const std::string& look, double mix,
                       const std::optional<std::string>& camera, const Cube* cube);

// The two photo effects of the built-in looks, our own chrome and black-and-white
// renderings (definitions in Looks.cpp).
pixel::Image photoEffectChrome(const pixel::Image& image);
pixel::Image photoEffectNoir(const pixel::Image& image);

}  // namespace kelmo::Engine
