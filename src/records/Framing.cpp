/*
 * Codes and hashes the crop record through one field table, while equality is the struct's own
 * defaulted comparison.
 */
#include "records/Framing.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
// A member added to the struct counts in == at once, but is saved, read and hashed only when
// listed here too.
constexpr auto kFields = std::make_tuple(field("aspect", &Framing::aspect), field("zoom", &Framing::zoom),
                                         field("angle", &Framing::angle), field("centerX", &Framing::centerX),
                                         field("centerY", &Framing::centerY));
}  // namespace

std::size_t hashValue(const Framing& f) { return hashFields(f, kFields); }
void writeJson(JsonWriter& out, const Framing& f) { writeFields(out, f, kFields); }
void readJson(JsonValue in, Framing& f) { readFields(in, f, kFields); }

}  // namespace kelmo
