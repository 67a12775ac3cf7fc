#pragma once
// The pick or reject mark of a shot, stored as "pick" or "reject".
#include "records/JsonFwd.h"

#include <optional>
#include <string_view>

namespace kelmo {

enum class ShotFlag : unsigned char { pick, reject };

std::string_view rawName(ShotFlag flag);
std::optional<ShotFlag> shotFlagFromRawName(std::string_view name);

// Exactly "pick" or "reject"; any other text fails the decode.
void writeJson(JsonWriter& out, ShotFlag flag);
void readJson(JsonValue in, ShotFlag& flag);

}  // namespace kelmo
