#pragma once
// The document: a set of shots with the current one, the LUT files it links by name,
// and the optional timeline with its audio mix and canvas.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/PersistentVector.h"
#include "platform/core/CanonicalText.h"
#include "records/Frame.h"
#include "records/JsonFwd.h"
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
// LUT files by name. Names compare under canonical equivalence ("Café" written with
// a precomposed or a combining accent is one name) and sort by the bytes of their
// canonical decomposition.
using LUTTable = std::map<std::string, Url, CanonicalLess>;

struct Session {
    ShotList items;                       // document order
    std::optional<Url> selected;          // the current shot
    LUTTable luts;                        // LUT name → file
    std::optional<std::vector<TimelineCut>> timeline;  // absent differs from empty
    std::optional<TimelineMix> audioMix;
    std::optional<TimelineCanvas> canvas;

    friend bool operator==(const Session&, const Session&) = default;
};

std::size_t hashValue(const TimelineCut& cut);

// "id", "source", "start", "end", "muted" required; "motion" and "sound" optional.
void writeJson(JsonWriter& out, const TimelineCut& cut);
void readJson(JsonValue in, TimelineCut& cut);
// "items" and "luts" required (luts is always written, {} when empty); the rest optional.
void writeJson(JsonWriter& out, const Session& session);
void readJson(JsonValue in, Session& session);

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelineCut> {
    std::size_t operator()(const kelmo::TimelineCut& c) const { return kelmo::hashValue(c); }
};
