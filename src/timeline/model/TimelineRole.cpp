/*
 * Turns a role into its stored name and back. Reading searches the role list through the writer's
 * own function, so the names are spelled in one place.
 */
#include "timeline/model/TimelineRole.h"

#include "records/JsonCoding.h"

namespace kelmo {

std::string_view rawName(TimelineRole role) {
    switch (role) {
        case TimelineRole::music: return "music";
        case TimelineRole::voice: return "voice";
        case TimelineRole::effect: return "effect";
    }
    // Reached only by a value outside the three enumerators, such as a cast number.
    return "music";
}

std::optional<TimelineRole> timelineRoleFromRawName(std::string_view name) {
    for (auto role : kTimelineRoles)
        if (rawName(role) == name) return role;
    return std::nullopt;
}

void writeJson(JsonWriter& out, TimelineRole role) { out.value(rawName(role)); }
void readJson(JsonValue in, TimelineRole& role) { readJsonName(in, role, timelineRoleFromRawName, "a sound role"); }

}  // namespace kelmo
