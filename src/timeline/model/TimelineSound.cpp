#include "timeline/model/TimelineSound.h"

#include "records/FileKinds.h"
#include "records/JsonCoding.h"
#include "records/ValueHash.h"

#include <cmath>

namespace kelmo {
namespace {

bool withinTimelineRange(double seconds) {
    return seconds >= 0 && seconds <= TimelineSound::kMaximumSeconds;  // a NaN fails both
}

}  // namespace

bool TimelineSound::isValid() const {
    if (!source.isFileURL() || source.hasBase()) return false;
    if (source.host() && !source.host()->empty()) return false;
    const std::string path = source.path();
    if (path.empty() || path.front() != '/') return false;
    if (soundExtensions().count(lowercaseExtension(path)) == 0) return false;
    if (!withinTimelineRange(offset) || !withinTimelineRange(start) || !withinTimelineRange(end)) return false;
    // Tested on the computed difference, so 10 → 10.001 falls just short.
    const double length = end - start;
    if (!(length >= kMinimumLength)) return false;
    if (!level.hasValidValues()) return false;
    return level.fadeIn + level.fadeOut <= length + kFadeTolerance;
}

std::size_t hashValue(const TimelineSound& s) {
    return ValueHasher{}
        .addValue(s.id)
        .addValue(s.source)
        .add(s.offset)
        .add(s.start)
        .add(s.end)
        .add(s.muted)
        .addValue(s.level)
        .addValue(s.role)
        .add(s.ducking)
        .value();
}

void to_json(nlohmann::json& out, const TimelineSound& s) {
    out = nlohmann::json::object();
    coding::put(out, "id", s.id);
    coding::put(out, "source", s.source);
    coding::put(out, "offset", s.offset);
    coding::put(out, "start", s.start);
    coding::put(out, "end", s.end);
    coding::put(out, "muted", s.muted);
    coding::put(out, "level", s.level);
    coding::put(out, "role", s.role);
    coding::put(out, "ducking", s.ducking);
}

void from_json(const nlohmann::json& in, TimelineSound& s) {
    const auto& object = coding::expectObject(in);
    TimelineSound read;
    read.id = coding::required<Uuid>(object, "id");
    read.source = coding::required<Url>(object, "source");
    read.offset = coding::required<double>(object, "offset");
    read.start = coding::required<double>(object, "start");
    read.end = coding::required<double>(object, "end");
    read.muted = coding::required<bool>(object, "muted");
    read.level = coding::required<TimelineLevel>(object, "level");
    read.role = coding::required<TimelineRole>(object, "role");
    read.ducking = coding::required<bool>(object, "ducking");
    s = std::move(read);
}

}  // namespace kelmo
