/*
 * Describes each mask record by one table that pairs JSON names with members, and hashes, writes
 * and reads the record from that same table. A member added to a record needs an entry here: the
 * defaulted operator== would compare it, but hashing and JSON would pass it over.
 */
#include "records/LocalMask.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
constexpr auto kKeyframeFields = std::make_tuple(field("seconds", &MaskKeyframe::seconds), field("x", &MaskKeyframe::x),
                                                 field("y", &MaskKeyframe::y), field("scale", &MaskKeyframe::scale));
constexpr auto kTrackFields =
    std::make_tuple(field("samples", &MaskTrack::samples), field("start", &MaskTrack::start),
                    field("end", &MaskTrack::end), field("lostBefore", &MaskTrack::lostBefore),
                    field("lostAfter", &MaskTrack::lostAfter), field("anchor", &MaskTrack::anchor));
// The names are the saved format; renaming one would leave records already written without a key
// that reading requires.
constexpr auto kMaskFields = std::make_tuple(
    field("centerX", &LocalMask::centerX), field("centerY", &LocalMask::centerY), field("radius", &LocalMask::radius),
    field("feather", &LocalMask::feather), field("inverted", &LocalMask::inverted),
    field("exposure", &LocalMask::exposure), field("warmth", &LocalMask::warmth),
    field("saturation", &LocalMask::saturation), field("track", &LocalMask::track));
}  // namespace

// std::hash forwards to these functions, so records that compare equal must hash alike.
std::size_t hashValue(const MaskKeyframe& k) { return hashFields(k, kKeyframeFields); }
std::size_t hashValue(const MaskTrack& t) { return hashFields(t, kTrackFields); }
std::size_t hashValue(const LocalMask& m) { return hashFields(m, kMaskFields); }

void writeJson(JsonWriter& out, const MaskKeyframe& k) { writeFields(out, k, kKeyframeFields); }
void readJson(JsonValue in, MaskKeyframe& k) { readFields(in, k, kKeyframeFields); }
void writeJson(JsonWriter& out, const MaskTrack& t) { writeFields(out, t, kTrackFields); }
void readJson(JsonValue in, MaskTrack& t) { readFields(in, t, kTrackFields); }
void writeJson(JsonWriter& out, const LocalMask& m) { writeFields(out, m, kMaskFields); }
void readJson(JsonValue in, LocalMask& m) { readFields(in, m, kMaskFields); }

}  // namespace kelmo
