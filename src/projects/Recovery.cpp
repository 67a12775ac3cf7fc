#include "projects/Recovery.h"

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"

namespace kelmo {

void to_json(nlohmann::json& out, const Recovery& r) {
    out = nlohmann::json::object();
    writeSessionParts(out, r.session);
    coding::putOptional(out, "projectURL", r.projectURL);
    if (r.modified) coding::put(out, "modified", r.modified->sinceReferenceDate);
    coding::putOptional(out, "revision", r.revision);
    coding::putOptional(out, "saveFailure", r.saveFailure);
    coding::putOptional(out, "hasEdits", r.hasEdits);
}

void from_json(const nlohmann::json& in, Recovery& r) {
    const auto& object = coding::expectObject(in);
    r.session = readSessionParts(object);
    r.projectURL = coding::optional<Url>(object, "projectURL");
    if (auto seconds = coding::optional<double>(object, "modified")) r.modified = Date{*seconds};
    else r.modified.reset();
    r.revision = coding::optional<ProjectRevision>(object, "revision");
    r.saveFailure = coding::optional<std::string>(object, "saveFailure");
    r.hasEdits = coding::optional<bool>(object, "hasEdits");
}

}  // namespace kelmo
