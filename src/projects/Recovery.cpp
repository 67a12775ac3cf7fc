#include "projects/Recovery.h"

#include "records/JsonFields.h"

namespace kelmo {

namespace {
// The document's parts frame the project state: the first three and the last three
// keys are the session's.
constexpr auto kFields = std::make_tuple(
    field("items", &Recovery::session, &Session::items), field("selected", &Recovery::session, &Session::selected),
    field("luts", &Recovery::session, &Session::luts), field("projectURL", &Recovery::projectURL),
    field("modified", &Recovery::modified), field("revision", &Recovery::revision),
    field("saveFailure", &Recovery::saveFailure), field("hasEdits", &Recovery::hasEdits),
    field("timeline", &Recovery::session, &Session::timeline),
    field("audioMix", &Recovery::session, &Session::audioMix),
    field("canvas", &Recovery::session, &Session::canvas));
}  // namespace

void writeJson(JsonWriter& out, const Recovery& r) { writeFields(out, r, kFields); }
void readJson(JsonValue in, Recovery& r) { readFields(in, r, kFields); }

}  // namespace kelmo
