/*
 * Turns the pick or reject mark into its saved text and back; both directions must keep the same
 * two spellings.
 */
#include "records/ShotFlag.h"

#include "records/JsonCoding.h"

namespace kelmo {

std::string_view rawName(ShotFlag flag) { return flag == ShotFlag::pick ? "pick" : "reject"; }

std::optional<ShotFlag> shotFlagFromRawName(std::string_view name) {
    if (name == "pick") return ShotFlag::pick;
    if (name == "reject") return ShotFlag::reject;
    // Matching is exact: "Pick" gives none.
    return std::nullopt;
}

void writeJson(JsonWriter& out, ShotFlag flag) { out.value(rawName(flag)); }
void readJson(JsonValue in, ShotFlag& flag) { readJsonName(in, flag, shotFlagFromRawName, "a flag"); }

}  // namespace kelmo
