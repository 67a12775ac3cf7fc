/*
 * Checks the parts of a mix and ties its three fields to hashing and JSON. The check stops at the
 * first broken rule and leaves the number of levels uncompared with the cuts, which it doesn't
 * know.
 */
#include "timeline/model/TimelineMix.h"

#include "records/JsonFields.h"

#include <unordered_set>

namespace kelmo {

bool TimelineMix::isValid(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                          double master) {
    // Written as a negated range so that a NaN master is refused too.
    if (!(master >= 0 && master <= 1)) return false;
    for (const auto& level : levels)
        if (!level.hasValidValues()) return false;
    for (const auto& sound : sounds)
        if (!sound.isValid()) return false;
    std::unordered_set<Uuid> ids;
    // insert reports false for an id already in the set, which is how a duplicate shows.
    for (const auto& sound : sounds)
        if (!ids.insert(sound.id).second) return false;
    return true;
}

namespace {
constexpr auto kFields = std::make_tuple(field("levels", &TimelineMix::levels), field("sounds", &TimelineMix::sounds),
                                         field("master", &TimelineMix::master));
}  // namespace

std::size_t hashValue(const TimelineMix& m) { return hashFields(m, kFields); }
void writeJson(JsonWriter& out, const TimelineMix& m) { writeFields(out, m, kFields); }
void readJson(JsonValue in, TimelineMix& m) { readFields(in, m, kFields); }

}  // namespace kelmo
