#include "projects/Session.h"

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"
#include "records/ValueHash.h"

namespace kelmo {

std::size_t hashValue(const TimelineCut& c) {
    return ValueHasher()
        .addValue(c.id)
        .add(static_cast<std::size_t>(std::hash<std::string>{}(c.source.string())))
        .add(c.start)
        .add(c.end)
        .add(c.muted)
        .addOptional(c.motion)
        .addOptional(c.sound)
        .value();
}

void to_json(nlohmann::json& out, const TimelineCut& c) {
    out = nlohmann::json::object();
    coding::put(out, "id", c.id);
    coding::put(out, "source", c.source);
    coding::put(out, "start", c.start);
    coding::put(out, "end", c.end);
    coding::put(out, "muted", c.muted);
    coding::putOptional(out, "motion", c.motion);
    coding::putOptional(out, "sound", c.sound);
}

void from_json(const nlohmann::json& in, TimelineCut& c) {
    const auto& object = coding::expectObject(in);
    c.id = coding::required<Uuid>(object, "id");
    c.source = coding::required<Url>(object, "source");
    c.start = coding::required<double>(object, "start");
    c.end = coding::required<double>(object, "end");
    c.muted = coding::required<bool>(object, "muted");
    c.motion = coding::optional<ClipMotion>(object, "motion");
    c.sound = coding::optional<TimelineLevel>(object, "sound");
}

namespace {
nlohmann::json encodeLuts(const std::map<std::string, Url>& luts) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, url] : luts) coding::put(out, name, url);
    return out;
}

std::map<std::string, Url> decodeLuts(const nlohmann::json& object) {
    auto it = object.find("luts");
    if (it == object.end()) throw JsonDecodeError("missing", "luts");
    if (!it->is_object()) throw JsonDecodeError("expected an object", "luts");
    std::map<std::string, Url> luts;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        try {
            luts.emplace(entry.key(), coding::decode<Url>(entry.value()));
        } catch (const JsonDecodeError& error) {
            throw error.within(entry.key()).within("luts");
        }
    }
    return luts;
}
}  // namespace

void writeSessionParts(nlohmann::json& out, const Session& s) {
    coding::put(out, "items", s.items);
    coding::putOptional(out, "selected", s.selected);
    out["luts"] = encodeLuts(s.luts);
    coding::putOptional(out, "timeline", s.timeline);
    coding::putOptional(out, "audioMix", s.audioMix);
    coding::putOptional(out, "canvas", s.canvas);
}

Session readSessionParts(const nlohmann::json& object) {
    Session s;
    s.items = coding::required<ShotList>(object, "items");
    s.selected = coding::optional<Url>(object, "selected");
    s.luts = decodeLuts(object);
    s.timeline = coding::optional<std::vector<TimelineCut>>(object, "timeline");
    s.audioMix = coding::optional<TimelineMix>(object, "audioMix");
    s.canvas = coding::optional<TimelineCanvas>(object, "canvas");
    return s;
}

void to_json(nlohmann::json& out, const Session& s) {
    out = nlohmann::json::object();
    writeSessionParts(out, s);
}

void from_json(const nlohmann::json& in, Session& s) { s = readSessionParts(coding::expectObject(in)); }

}  // namespace kelmo
