#pragma once
// Small drafts built by the timeline model tests: clips with made-up facts, cuts over
// them, and a draft that holds both.
#include <string>
#include <vector>

#include "timeline/model/TimelineDraft.h"

namespace kelmo::test {

inline Url clipUrl(const std::string& name) { return Url::fromFilePath("/clips/" + name); }
inline Url soundUrl(const std::string& name) { return Url::fromFilePath("/sounds/" + name); }

inline TimelineMedia clipMedia(const std::string& name, double duration, double fps, bool hasAudio = true,
                               MediaSize size = {1920, 1080}) {
    TimelineMedia m;
    m.frame.url = clipUrl(name);
    m.duration = duration;
    m.frameDuration = std::min(1.0 / fps, duration);
    m.size = size;
    m.hasAudio = hasAudio;
    return m;
}

inline TimelineCut cutOf(const std::string& name, double start, double end) {
    TimelineCut cut;
    cut.source = clipUrl(name);
    cut.start = start;
    cut.end = end;
    return cut;
}

// A draft over the given media with the given cuts, indexed, no undo.
inline TimelineDraft draftOf(const std::vector<TimelineMedia>& media, const std::vector<TimelineCut>& cuts) {
    TimelineDraft draft;
    for (const TimelineMedia& m : media) draft.addMedia(m);
    draft.cuts = PersistentVector<TimelineCut>(cuts);
    draft.reindex();
    return draft;
}

inline TimelineSound soundOf(const std::string& name, double offset, double start, double end) {
    TimelineSound s;
    s.source = soundUrl(name);
    s.offset = offset;
    s.start = start;
    s.end = end;
    return s;
}

}  // namespace kelmo::test
