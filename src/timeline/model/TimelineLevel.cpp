/*
 * Checks that a level's numbers are sane and passes its three fields to hashing and JSON through
 * one table, so a field added there reaches both.
 */
#include "timeline/model/TimelineLevel.h"

#include "records/JsonFields.h"

#include <cmath>

namespace kelmo {

bool TimelineLevel::hasValidValues() const {
    // A NaN volume fails both comparisons; the fades have no upper bound, so isfinite is what
    // keeps infinity out.
    return volume >= 0 && volume <= 1 && std::isfinite(fadeIn) && fadeIn >= 0 && std::isfinite(fadeOut) &&
           fadeOut >= 0;
}

namespace {
constexpr auto kFields = std::make_tuple(field("volume", &TimelineLevel::volume),
                                         field("fadeIn", &TimelineLevel::fadeIn),
                                         field("fadeOut", &TimelineLevel::fadeOut));
}  // namespace

std::size_t hashValue(const TimelineLevel& l) { return hashFields(l, kFields); }
void writeJson(JsonWriter& out, const TimelineLevel& l) { writeFields(out, l, kFields); }
void readJson(JsonValue in, TimelineLevel& l) { readFields(in, l, kFields); }

}  // namespace kelmo
