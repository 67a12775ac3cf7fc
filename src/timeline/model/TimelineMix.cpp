#include "timeline/model/TimelineMix.h"

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

#include <unordered_set>

namespace kelmo {

bool TimelineMix::isValid(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                          double master) {
    if (!(master >= 0 && master <= 1)) return false;
    for (const auto& level : levels)
        if (!level.hasValidValues()) return false;
    for (const auto& sound : sounds)
        if (!sound.isValid()) return false;
    std::unordered_set<Uuid> ids;
    for (const auto& sound : sounds)
        if (!ids.insert(sound.id).second) return false;
    return true;
}

std::size_t hashValue(const TimelineMix& m) {
    return ValueHasher{}.addList(m.levels).addList(m.sounds).add(m.master).value();
}

void to_json(nlohmann::json& out, const TimelineMix& m) {
    out = nlohmann::json::object();
    coding::put(out, "levels", m.levels);
    coding::put(out, "sounds", m.sounds);
    coding::put(out, "master", m.master);
}

void from_json(const nlohmann::json& in, TimelineMix& m) {
    const auto& object = coding::expectObject(in);
    TimelineMix read;
    read.levels = coding::required<std::vector<TimelineLevel>>(object, "levels");
    read.sounds = coding::required<std::vector<TimelineSound>>(object, "sounds");
    read.master = coding::required<double>(object, "master");
    m = std::move(read);
}

}  // namespace kelmo
