/*
 * A single table of the two members drives hashing, writing and reading, so all three cover the
 * same fields.
 */
#include "records/ClipRange.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
constexpr auto kFields = std::make_tuple(field("start", &ClipRange::start), field("end", &ClipRange::end));
}  // namespace

std::size_t hashValue(const ClipRange& r) { return hashFields(r, kFields); }
void writeJson(JsonWriter& out, const ClipRange& r) { writeFields(out, r, kFields); }
void readJson(JsonValue in, ClipRange& r) { readFields(in, r, kFields); }

}  // namespace kelmo
