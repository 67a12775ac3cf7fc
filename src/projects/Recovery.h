#pragma once
// The working-set record kept in user defaults: the document together with the
// state of the project file behind it, so a restart resumes where the user was.
#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Url.h"
#include "records/JsonFwd.h"
#include "projects/ProjectRevision.h"
#include "projects/Session.h"

namespace kelmo {

struct Recovery {
    Session session;  // items, selected, luts, timeline, audioMix, canvas
    std::optional<Url> projectURL;
    std::optional<Date> modified;
    std::optional<ProjectRevision> revision;
    std::optional<std::string> saveFailure;
    std::optional<bool> hasEdits;  // absent is not false

    friend bool operator==(const Recovery&, const Recovery&) = default;
};

void writeJson(JsonWriter& out, const Recovery& recovery);
void readJson(JsonValue in, Recovery& recovery);

}  // namespace kelmo
