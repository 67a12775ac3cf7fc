#pragma once
// How a project file is named on screen.
#include <string>

#include "platform/core/Url.h"

namespace kelmo {

inline constexpr const char* kUntitledProject = "Untitled project";

// The file's name without its last extension, and without one more when that one is
// "kelmo" in any letter case: Trip.kelmo, Trip.kelmo.json and Trip.json all read Trip.
std::string projectDisplayName(const Url& url);

}  // namespace kelmo
