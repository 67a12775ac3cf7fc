#include "records/CameraProfileCoding.h"

#include "records/JsonCoding.h"

namespace kelmo {

void to_json(nlohmann::json& out, CameraProfile profile) { out = std::string(rawName(profile)); }

void from_json(const nlohmann::json& in, CameraProfile& profile) {
    const auto text = coding::readString(in);
    const auto parsed = cameraProfileFromRawName(text);
    if (!parsed) throw JsonDecodeError("\"" + text + "\" is not a camera profile");
    profile = *parsed;
}

}  // namespace kelmo
