// Which clips the editor probes when it opens, and building a draft from a saved
// timeline only when everything in it fits the probed media.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/core/Problem.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
const char* const kAudioMessage = "Check the saved audio levels and timing.";
const char* const kCanvasMessage = "Check the canvas and layer durations against the original media.";
const char* const kCutMessage = "A cut falls outside the available footage. Check the original clip and its trim.";

// Keeps the order of the clips, not of the urls, and lists a repeated url once, at its first
// place. Urls without a clip are dropped silently.
std::vector<Frame> clipsIn(const std::vector<Frame>& clips, const std::unordered_set<Url>& urls) {
    std::vector<Frame> result;
    std::unordered_set<Url> listed;
    for (const Frame& clip : clips)
        if (urls.count(clip.url) && listed.insert(clip.url).second) result.push_back(clip);
    return result;
}
}  // namespace

// Saved cuts take precedence over the chosen urls. A saved canvas counts only together with saved
// cuts, and a saved but empty list of cuts without layers needs no clips at all.
std::vector<Frame> TimelineDraft::neededClips(const std::vector<Frame>& clips, const std::vector<Url>& chosen,
                                              const std::optional<std::vector<TimelineCut>>& savedCuts,
                                              const std::optional<TimelineCanvas>& savedCanvas) {
    if (savedCuts) {
        std::unordered_set<Url> urls;
        for (const TimelineCut& cut : *savedCuts) urls.insert(cut.source);
        if (savedCanvas)
            for (const VideoLayer& layer : savedCanvas->layers) urls.insert(layer.source);
        return clipsIn(clips, urls);
    }
    if (chosen.empty()) return clips;
    std::vector<Frame> picked = clipsIn(clips, std::unordered_set<Url>(chosen.begin(), chosen.end()));
    // A choice that matches none of the clips falls back to all of them rather than opening with
    // nothing.
    return picked.empty() ? clips : picked;
}

// Builds the draft step by step and throws at the first thing that does not fit, so a caller never
// receives a partly checked draft.
TimelineDraft TimelineDraft::validate(const std::vector<TimelineCut>& cuts, const TimelineMediaTable& media,
                                      const std::optional<TimelineMix>& mix,
                                      const std::optional<TimelineCanvas>& canvas) {
    const TimelineMix given = mix.value_or(TimelineMix{});
    if (!given.isValid()) throw Problem(kAudioMessage);
    // A mix without levels is accepted, since the cuts carry their own. When levels are given they
    // must repeat those of the cuts exactly; they are compared, never copied into the draft.
    if (!given.levels.empty()) {
        if (given.levels.size() != cuts.size()) throw Problem(kAudioMessage);
        for (std::size_t i = 0; i < cuts.size(); ++i)
            if (!(given.levels[i] == cutLevel(cuts[i]))) throw Problem(kAudioMessage);
    }

    TimelineDraft draft;
    draft.media = media;
    draft.canvas = canvas.value_or(TimelineCanvas{});
    draft.sounds = given.sounds;
    draft.master = given.master;
    // The media table is set before this call, so the layers can be checked against the probed
    // media.
    if (!draft.canvasFits(draft.canvas)) throw Problem(kCanvasMessage);
    for (const TimelineCut& cut : cuts)
        if (cut.motion && !cut.motion->isValid()) throw Problem(kCanvasMessage);

    std::unordered_set<Uuid> ids;
    for (const TimelineCut& cut : cuts) ids.insert(cut.id);
    // The set drops repeated ids: three cuts with two distinct ids give a size of 2 and are
    // refused.
    if (ids.size() < cuts.size()) throw Problem(kCutMessage);
    for (const TimelineCut& cut : cuts) {
        const TimelineMedia* m = draft.mediaFor(cut.source);
        const TimelineLevel level = cutLevel(cut);
        // The media pointer is tested first because the next term dereferences it. The fades
        // together may not outlast the cut, apart from the slack: 2 + 1.5 seconds do not fit a 3
        // second cut.
        const bool fits = m && cutFits(cut, *m) && level.hasValidValues() &&
                          level.fadeIn + level.fadeOut <= (cut.end - cut.start) + kFrameSlack;
        if (!fits) throw Problem(kCutMessage);
    }
    draft.cuts = PersistentVector<TimelineCut>(cuts);
    // Must follow the assignment of the cuts, since the index is built from them.
    draft.reindex();
    return draft;
}

}  // namespace kelmo
