#include "records/ShotFlag.h"

#include "records/JsonCoding.h"

namespace kelmo {

std::string_view rawName(ShotFlag flag) { return flag == ShotFlag::pick ? "pick" : "reject"; }

std::optional<ShotFlag> shotFlagFromRawName(std::string_view name) {
    if (name == "pick") return ShotFlag::pick;
    if (name == "reject") return ShotFlag::reject;
    return std::nullopt;
}

void to_json(nlohmann::json& out, ShotFlag flag) { out = std::string(rawName(flag)); }

void from_json(const nlohmann::json& in, ShotFlag& flag) {
    const auto text = coding::readString(in);
    const auto parsed = shotFlagFromRawName(text);
    if (!parsed) throw JsonDecodeError("\"" + text + "\" is not a flag");
    flag = *parsed;
}

}  // namespace kelmo
