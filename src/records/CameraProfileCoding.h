#pragma once
// JSON coding of a camera profile as its raw name ("vLog", "sLog3Cine", ...).
#include "records/CameraProfile.h"
#include "records/JsonFwd.h"

namespace kelmo {

// A text that names no profile fails the decode (it is not a missing value).
void writeJson(JsonWriter& out, CameraProfile profile);
void readJson(JsonValue in, CameraProfile& profile);

}  // namespace kelmo
