/*
 * Carries a profile through JSON as text, using rawName to write and cameraProfileFromRawName to
 * read.
 */
#include "records/CameraProfileCoding.h"

#include "records/JsonCoding.h"

namespace kelmo {

void writeJson(JsonWriter& out, CameraProfile profile) { out.value(rawName(profile)); }
void readJson(JsonValue in, CameraProfile& profile) {
    readJsonName(in, profile, cameraProfileFromRawName, "a camera profile");
}

}  // namespace kelmo
