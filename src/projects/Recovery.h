#pragma once
// The working-set record kept in user defaults: the document together with the
// state of the project file behind it, so a restart resumes where the user was.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Url.h"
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

void to_json(nlohmann::json& out, const Recovery& recovery);
void from_json(const nlohmann::json& in, Recovery& recovery);

}  // namespace kelmo
