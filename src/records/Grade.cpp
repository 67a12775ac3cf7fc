/*
 * Compares, hashes, writes and reads a grade by walking one field table, so all four agree on
 * which members count. The crop and the masks are handed on to the coding of their own types.
 */
#include "records/Grade.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
// A member left out here would be lost on saving and ignored by == and the hash.
constexpr auto kFields = std::make_tuple(
    field("look", &Grade::look), field("mix", &Grade::mix), field("exposure", &Grade::exposure),
    field("warmth", &Grade::warmth), field("tint", &Grade::tint), field("shadows", &Grade::shadows),
    field("highlights", &Grade::highlights), field("color", &Grade::color),
    field("contrastAmount", &Grade::contrastAmount), field("camera", &Grade::camera),
    field("logExposure", &Grade::logExposure), field("cameraBypassed", &Grade::cameraBypassed),
    field("crop", &Grade::crop), field("masks", &Grade::masks), field("reduction", &Grade::reduction),
    field("retainedDetail", &Grade::retainedDetail), field("temporalAmount", &Grade::temporalAmount));
}  // namespace

// Presence counts in ==, so a stored 0 would differ from an untouched grade. −0 compares equal to
// 0 and resets too.
void Grade::setContrast(double value) {
    if (value == 0) contrastAmount.reset();
    else contrastAmount = value;
}

bool operator==(const Grade& a, const Grade& b) { return equalFields(a, b, kFields); }
std::size_t hashValue(const Grade& g) { return hashFields(g, kFields); }
void writeJson(JsonWriter& out, const Grade& g) { writeFields(out, g, kFields); }
void readJson(JsonValue in, Grade& g) { readFields(in, g, kFields); }

}  // namespace kelmo
