#include "timeline/model/TimelineRole.h"

#include "records/JsonCoding.h"

namespace kelmo {

std::string_view rawName(TimelineRole role) {
    switch (role) {
        case TimelineRole::music: return "music";
        case TimelineRole::voice: return "voice";
        case TimelineRole::effect: return "effect";
    }
    return "music";
}

std::optional<TimelineRole> timelineRoleFromRawName(std::string_view name) {
    for (auto role : kTimelineRoles)
        if (rawName(role) == name) return role;
    return std::nullopt;
}

void to_json(nlohmann::json& out, TimelineRole role) { out = std::string(rawName(role)); }

void from_json(const nlohmann::json& in, TimelineRole& role) {
    const auto text = coding::readString(in);
    const auto parsed = timelineRoleFromRawName(text);
    if (!parsed) throw JsonDecodeError("\"" + text + "\" is not a sound role");
    role = *parsed;
}

}  // namespace kelmo
