#pragma once
// JSON coding of a camera profile as its raw name ("vLog", "sLog3Cine", ...).
// Include this wherever a record stores a CameraProfile: without it the JSON
// library would fall back to writing the enumeration's number.
#include "records/CameraProfile.h"

#include <nlohmann/json_fwd.hpp>

namespace kelmo {

// A text that names no profile fails the decode (it is not a missing value).
void to_json(nlohmann::json& out, CameraProfile profile);
void from_json(const nlohmann::json& in, CameraProfile& profile);

}  // namespace kelmo
