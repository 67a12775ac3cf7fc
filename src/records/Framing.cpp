#include "records/Framing.h"

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

std::size_t hashValue(const Framing& f) {
    return ValueHasher{}.add(f.aspect).add(f.zoom).add(f.angle).add(f.centerX).add(f.centerY).value();
}

void to_json(nlohmann::json& out, const Framing& f) {
    out = nlohmann::json::object();
    coding::put(out, "aspect", f.aspect);
    coding::put(out, "zoom", f.zoom);
    coding::put(out, "angle", f.angle);
    coding::put(out, "centerX", f.centerX);
    coding::put(out, "centerY", f.centerY);
}

void from_json(const nlohmann::json& in, Framing& f) {
    const auto& object = coding::expectObject(in);
    Framing read;
    read.aspect = coding::required<double>(object, "aspect");
    read.zoom = coding::required<double>(object, "zoom");
    read.angle = coding::required<double>(object, "angle");
    read.centerX = coding::required<double>(object, "centerX");
    read.centerY = coding::required<double>(object, "centerY");
    f = read;
}

}  // namespace kelmo
