#include "records/ClipRange.h"

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

std::size_t hashValue(const ClipRange& r) { return ValueHasher{}.add(r.start).add(r.end).value(); }

void to_json(nlohmann::json& out, const ClipRange& r) {
    out = nlohmann::json::object();
    coding::put(out, "start", r.start);
    coding::put(out, "end", r.end);
}

void from_json(const nlohmann::json& in, ClipRange& r) {
    const auto& object = coding::expectObject(in);
    ClipRange read;
    read.start = coding::required<double>(object, "start");
    read.end = coding::required<double>(object, "end");
    r = read;
}

}  // namespace kelmo
