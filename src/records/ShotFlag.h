#pragma once
// The pick or reject mark of a shot, stored as "pick" or "reject".
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace kelmo {

enum class ShotFlag : unsigned char { pick, reject };

std::string_view rawName(ShotFlag flag);
std::optional<ShotFlag> shotFlagFromRawName(std::string_view name);

// Exactly "pick" or "reject"; any other text fails the decode.
void to_json(nlohmann::json& out, ShotFlag flag);
void from_json(const nlohmann::json& in, ShotFlag& flag);

}  // namespace kelmo
