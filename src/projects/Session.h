#pragma once
// The document: a set of shots with the current one, the LUT files it links by name,
// and the optional timeline with its audio mix and canvas.
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PersistentVector.h"
#include "records/Frame.h"
#include "timeline/model/TimelineLevel.h"
#include "timeline/model/TimelineMix.h"
#include "records/Uuid.h"
#include "platform/core/Url.h"
#include "timeline/model/ClipMotion.h"
#include "timeline/model/TimelineCanvas.h"

namespace kelmo {

// One clip on the timeline.
struct TimelineCut {
    Uuid id = Uuid::random();
    Url source;        // the clip
    double start = 0;  // seconds into the source
    double end = 0;
    bool muted = false;
    std::optional<ClipMotion> motion;
    std::optional<TimelineLevel> sound;  // none: volume 1 without fades

    friend bool operator==(const TimelineCut&, const TimelineCut&) = default;
};

// The shots of a document, in document order. Copies share their frames, so an undo
// step or a snapshot of a large set costs next to nothing, and an edit of one shot
// replaces that frame alone.
using ShotList = PersistentVector<Frame>;

struct Session {
    ShotList items;                       // document order
    std::optional<Url> selected;          // the current shot
    std::map<std::string, Url> luts;      // LUT name → file
    std::optional<std::vector<TimelineCut>> timeline;  // absent differs from empty
    std::optional<TimelineMix> audioMix;
    std::optional<TimelineCanvas> canvas;

    friend bool operator==(const Session&, const Session&) = default;
};

std::size_t hashValue(const TimelineCut& cut);

// "id", "source", "start", "end", "muted" required; "motion" and "sound" optional.
void to_json(nlohmann::json& out, const TimelineCut& cut);
void from_json(const nlohmann::json& in, TimelineCut& cut);
// "items" and "luts" required (luts is always written, {} when empty); the rest optional.
void to_json(nlohmann::json& out, const Session& session);
void from_json(const nlohmann::json& in, Session& session);

// Shared by the document and the working-set record, which carries the same parts.
void writeSessionParts(nlohmann::json& out, const Session& session);
Session readSessionParts(const nlohmann::json& object);

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelineCut> {
    std::size_t operator()(const kelmo::TimelineCut& c) const { return kelmo::hashValue(c); }
};
