#include "projects/ProjectRevision.h"

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"

namespace kelmo {

void to_json(nlohmann::json& out, const ProjectRevision& r) {
    out = nlohmann::json::object();
    coding::put(out, "modified", r.modified.sinceReferenceDate);
    coding::put(out, "device", r.device);
    out["inode"] = r.inode;
    coding::put(out, "size", r.size);
    coding::put(out, "seconds", r.seconds);
    coding::put(out, "nanos", r.nanos);
}

void from_json(const nlohmann::json& in, ProjectRevision& r) {
    const auto& object = coding::expectObject(in);
    r.modified = {coding::required<double>(object, "modified")};
    r.device = coding::required<std::int64_t>(object, "device");
    // An inode is an unsigned 64-bit number: accept exactly the unsigned integers.
    auto inode = object.find("inode");
    if (inode == object.end()) throw JsonDecodeError("missing", "inode");
    if (inode->is_number_unsigned()) r.inode = inode->get<std::uint64_t>();
    else if (inode->is_number_integer() && inode->get<std::int64_t>() >= 0) r.inode = inode->get<std::uint64_t>();
    else throw JsonDecodeError("expected an unsigned integer", "inode");
    r.size = coding::required<std::int64_t>(object, "size");
    r.seconds = coding::required<std::int64_t>(object, "seconds");
    r.nanos = coding::required<std::int64_t>(object, "nanos");
}

}  // namespace kelmo
