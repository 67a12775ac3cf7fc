#include "timeline/model/TimelineLevel.h"

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

#include <cmath>

namespace kelmo {

bool TimelineLevel::hasValidValues() const {
    return volume >= 0 && volume <= 1 && std::isfinite(fadeIn) && fadeIn >= 0 && std::isfinite(fadeOut) &&
           fadeOut >= 0;
}

std::size_t hashValue(const TimelineLevel& l) {
    return ValueHasher{}.add(l.volume).add(l.fadeIn).add(l.fadeOut).value();
}

void to_json(nlohmann::json& out, const TimelineLevel& l) {
    out = nlohmann::json::object();
    coding::put(out, "volume", l.volume);
    coding::put(out, "fadeIn", l.fadeIn);
    coding::put(out, "fadeOut", l.fadeOut);
}

void from_json(const nlohmann::json& in, TimelineLevel& l) {
    const auto& object = coding::expectObject(in);
    TimelineLevel read;
    read.volume = coding::required<double>(object, "volume");
    read.fadeIn = coding::required<double>(object, "fadeIn");
    read.fadeOut = coding::required<double>(object, "fadeOut");
    l = read;
}

}  // namespace kelmo
