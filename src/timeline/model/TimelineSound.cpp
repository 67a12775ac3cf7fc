/*
 * Decides whether a placed sound may be used and ties its fields to hashing and JSON. The check
 * goes from the address to the times to the level, and looks only at values: the file itself isn't
 * opened.
 */
#include "timeline/model/TimelineSound.h"

#include "records/FileKinds.h"
#include "records/JsonFields.h"

#include <cmath>

namespace kelmo {
namespace {

bool withinTimelineRange(double seconds) {
    return seconds >= 0 && seconds <= TimelineSound::kMaximumSeconds;  // a NaN fails both
}

}  // namespace

bool TimelineSound::isValid() const {
    if (!source.isFileURL() || source.hasBase()) return false;
    // An empty host, as in a url with three slashes, is accepted; a named one points to another
    // machine.
    if (source.host() && !source.host()->empty()) return false;
    const std::string path = source.path();
    if (path.empty() || path.front() != '/') return false;
    if (soundExtensions().count(lowercaseExtension(path)) == 0) return false;
    if (!withinTimelineRange(offset) || !withinTimelineRange(start) || !withinTimelineRange(end)) return false;
    // Tested on the computed difference, so 10 → 10.001 falls just short.
    const double length = end - start;
    // An end before the start gives a negative length and fails here as well.
    if (!(length >= kMinimumLength)) return false;
    if (!level.hasValidValues()) return false;
    // A 2 s sound may fade for 1.5 s and 0.5 s, but not for 1.5 s and 0.6 s.
    return level.fadeIn + level.fadeOut <= length + kFadeTolerance;
}

namespace {
constexpr auto kFields = std::make_tuple(
    field("id", &TimelineSound::id), field("source", &TimelineSound::source), field("offset", &TimelineSound::offset),
    field("start", &TimelineSound::start), field("end", &TimelineSound::end), field("muted", &TimelineSound::muted),
    field("level", &TimelineSound::level), field("role", &TimelineSound::role),
    field("ducking", &TimelineSound::ducking));
}  // namespace

std::size_t hashValue(const TimelineSound& s) { return hashFields(s, kFields); }
void writeJson(JsonWriter& out, const TimelineSound& s) { writeFields(out, s, kFields); }
void readJson(JsonValue in, TimelineSound& s) { readFields(in, s, kFields); }

}  // namespace kelmo
