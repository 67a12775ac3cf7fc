#pragma once
// What a timeline sound is, in the order the editor offers the roles; stored as
// "music", "voice" or "effect".
#include "records/JsonFwd.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelmo {

enum class TimelineRole : unsigned char { music, voice, effect };

inline constexpr std::array<TimelineRole, 3> kTimelineRoles{TimelineRole::music, TimelineRole::voice,
                                                            TimelineRole::effect};

std::string_view rawName(TimelineRole role);
std::optional<TimelineRole> timelineRoleFromRawName(std::string_view name);

// Exactly one of the three names; any other text fails the decode.
void writeJson(JsonWriter& out, TimelineRole role);
void readJson(JsonValue in, TimelineRole& role);

}  // namespace kelmo
