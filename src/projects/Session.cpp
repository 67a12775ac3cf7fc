/*
 * Two field tables describe how a timeline cut and a whole session map to JSON, and the functions
 * below hand them to the shared field helpers.
 */
#include "projects/Session.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
// Also drives the hash, so that hashing and JSON cover the same members of a cut.
constexpr auto kCutFields = std::make_tuple(
    field("id", &TimelineCut::id), field("source", &TimelineCut::source), field("start", &TimelineCut::start),
    field("end", &TimelineCut::end), field("muted", &TimelineCut::muted), field("motion", &TimelineCut::motion),
    field("sound", &TimelineCut::sound));
// Recovery.cpp lists these six members in a table of its own; a new Session key that both records
// should store has to be added in both places.
constexpr auto kSessionFields = std::make_tuple(
    field("items", &Session::items), field("selected", &Session::selected), field("luts", &Session::luts),
    field("timeline", &Session::timeline), field("audioMix", &Session::audioMix), field("canvas", &Session::canvas));
}  // namespace

std::size_t hashValue(const TimelineCut& c) { return hashFields(c, kCutFields); }
void writeJson(JsonWriter& out, const TimelineCut& c) { writeFields(out, c, kCutFields); }
void readJson(JsonValue in, TimelineCut& c) { readFields(in, c, kCutFields); }
void writeJson(JsonWriter& out, const Session& s) { writeFields(out, s, kSessionFields); }
void readJson(JsonValue in, Session& s) { readFields(in, s, kSessionFields); }

}  // namespace kelmo
