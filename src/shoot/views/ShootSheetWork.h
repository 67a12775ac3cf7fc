#pragma once
// The slow work of the Grade Shoot sheet done by the engine and the assisted-grading
// layer: camera preparation, measuring the shoot with the frame analysis, reading
// the prompt with the local parser, and the large preview on its own renderer.
#include "shoot/ShootRenderer.h"
#include "shoot/ShootStudio.h"

#include <memory>

namespace kelmo::shoot {

// `preview` runs the large renders and `tiles` the review tiles; the sheet keeps
// both for as long as it is open.
ShootWork engineShootWork(std::shared_ptr<ShootRenderer> preview, std::shared_ptr<ShootRenderer> tiles);

}  // namespace kelmo::shoot
