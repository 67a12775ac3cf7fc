// Laying the timeline's sound onto lanes: every cut and sound gets one region per
// audio track of its file that its source range overlaps, each on the first lane
// whose last region ended at least 0.05 s before the owner begins.
#include "timeline/model/TimelineAudioMix.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>

namespace kelmo {
namespace {

// TimelineAudioMix::kLaneGap is counted in these ticks; its 30,000 make 0.05 s at 600,000 ticks a
// second.
constexpr std::int32_t kTicks = MediaTime::kDefaultTimescale;

struct Source {
    std::optional<MediaAsset> asset;
    std::vector<std::pair<int, MediaTimeRange>> tracks;  // (track index, time range)
};

// Carries the state of one build: the composition being filled, the lanes that describe it, and
// the files opened so far. Everything goes through place, which gets its file from source.
struct Builder {
    AudioComposition& composition;
    TimelineAudioMix result;
    std::map<std::string, Source> sources;
    const CancellationToken& cancellation;
    std::map<std::string, MediaAsset>* shared = nullptr;  // opened by the caller, and for it

    // Looks in this build's table, then in the caller's, and opens the file only when both lack
    // it. `sound` matters for that opening alone: a file a cut has opened is reused as it is for a
    // sound. Map nodes do not move, so the returned reference survives later insertions.
    const Source& source(const Url& url, bool sound) {
        const std::string key = url.path();
        auto found = sources.find(key);
        if (found != sources.end()) return found->second;
        MediaReadOptions options;
        options.cancellation = cancellation;
        Source made;
        const auto opened = shared ? shared->find(key) : decltype(shared->end()){};
        if (shared && opened != shared->end())
            made.asset = opened->second;
        else
            made.asset = sound ? MediaAsset::openSound(url, options) : MediaAsset::open(url, options);
        // emplace leaves an entry the caller already had untouched.
        if (shared) shared->emplace(key, *made.asset);
        for (const MediaTrack* t : made.asset->tracks(MediaKind::audio)) made.tracks.emplace_back(t->index, t->timeRange);
        return sources.emplace(key, std::move(made)).first->second;
    }

    // Places one owner; false when no track overlapped the range.
    bool place(const TimelineAudioMix::Owner& owner, const Url& url, bool sound, const MediaTimeRange& range,
               const MediaTime& at) {
        throwIfCancelled(cancellation);
        const Source& entry = source(url, sound);
        // The region spans the owner's whole stretch even where a track covers just part of it,
        // because audioMix shapes fades over that stretch. The count includes tracks that do not
        // overlap, and audioMix divides the level by it.
        const TimelineAudioMix::Region region{owner, {at.convertScale(kTicks), range.duration.convertScale(kTicks)},
                                              int(entry.tracks.size())};
        const MediaTime rangeEnd = range.end();
        bool inserted = false;
        for (const auto& [trackIndex, trackRange] : entry.tracks) {
            // For a range of 2 to 6 s placed at 10 s, a track that begins at 3 s yields a 3 s
            // piece at 11 s, while its region stays 10 to 14 s. Ranges that only touch yield
            // nothing.
            const MediaTime start = std::max(range.start, trackRange.start);
            const MediaTime end = std::min(rangeEnd, trackRange.end());
            if (!start.isNumeric() || !end.isNumeric() || !(start < end)) continue;
            const std::int64_t atTicks = at.convertScale(kTicks).value();
            TimelineAudioMix::Lane* lane = nullptr;
            // Only the last region's end is checked, so regions on a lane stay in time order, as
            // audioMix needs, and earlier gaps are never filled. After a region ending at tick
            // 600,000 an owner at 630,000 fits and one at 620,000 does not. A file's second
            // overlapping track needs another lane, since the first has just taken this stretch.
            for (TimelineAudioMix::Lane& l : result.lanes) {
                const std::int64_t e = l.regions.empty() ? 0 : l.regions.back().range.end().convertScale(kTicks).value();
                if (e + TimelineAudioMix::kLaneGap <= atTicks) {
                    lane = &l;
                    break;
                }
            }
            // The composition may already hold other tracks, so the lane records the real index of
            // its new track rather than its own position.
            if (!lane) {
                composition.tracks.emplace_back();
                result.lanes.push_back({int(composition.tracks.size()) - 1, {}});
                lane = &result.lanes.back();
            }
            const MediaTime placedAt = (at + (start - range.start)).convertScale(kTicks);
            composition.tracks[std::size_t(lane->track)].pieces.push_back(
                AudioPiece{url, trackIndex, {start.convertScale(kTicks), (end - start).convertScale(kTicks)},
                           placedAt.value()});
            lane->regions.push_back(region);
            inserted = true;
        }
        return inserted;
    }
};

}  // namespace

TimelineAudioMix TimelineAudioMix::build(AudioComposition& composition, const std::vector<Cut>& cuts,
                                         const MediaTime& duration, const TimelineMix& mix,
                                         const CancellationToken& cancellation,
                                         std::map<std::string, MediaAsset>* assets) {
    if (!mix.isValid()) throw Problem("Check the timeline audio settings.");
    Builder b{composition, {}, {}, cancellation, assets};

    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const Cut& cut = cuts[i];
        if (cut.muted) continue;
        // The index counts muted cuts too, which keeps it in step with the mix's levels. The
        // result is ignored: a cut without sound in its range is simply silent, whereas a sound
        // without any is an error below.
        b.place(Owner{i}, cut.clip, false, cut.range, cut.start);
    }

    // Sorting pointers leaves the mix untouched, and the stable sort keeps list order for equal
    // offsets.
    std::vector<const TimelineSound*> sounds;
    for (const TimelineSound& s : mix.sounds) sounds.push_back(&s);
    std::stable_sort(sounds.begin(), sounds.end(),
                     [](const TimelineSound* a, const TimelineSound* b) { return a->offset < b->offset; });
    for (const TimelineSound* sound : sounds) {
        if (sound->muted) continue;
        const MediaTime at = MediaTime::fromSeconds(sound->offset);
        // A sound that starts at or after the timeline's end is skipped before its file is opened,
        // so an unreadable file there raises no error.
        if (!at.isNumeric() || !(at < duration)) continue;
        const std::string name = sound->source.lastPathComponent();
        // The file, from the table when a cut or an earlier sound opened it.
        const Source* entry = nullptr;
        // Opening here, ahead of place, lets a failure be reported under the sound's name; place
        // then finds the file in the table.
        try {
            entry = &b.source(sound->source, true);
        } catch (const Problem&) {
            throwIfCancelled(cancellation);
            throw Problem(MediaErrors::soundUnreadable(name));
        }
        const double fileDuration = entry->asset->duration().seconds();
        // The tolerance absorbs rounding: a 12.5 s file accepts an out point up to 12.5001.
        // Written negated so that NaN is refused too.
        if (!std::isfinite(fileDuration) || !(sound->end <= fileDuration + 0.0001))
            throw Problem("Check the in and out points of " + name + ".");
        const MediaTime start = MediaTime::fromSeconds(sound->start);
        MediaTime length = MediaTime::fromSeconds(sound->end - sound->start);
        // An 8 s sound at 55 s on a 60 s timeline is cut to 5 s, and its fade-out then ends at the
        // timeline's end.
        if (duration - at < length) length = duration - at;
        if (!b.place(Owner{sound->id}, sound->source, true, {start, length.convertScale(kTicks)}, at))
            throw Problem("No audio in the selected range of " + name + ".");
    }
    // A member is not moved implicitly on return, so without std::move the lanes would be copied.
    return std::move(b.result);
}

}  // namespace kelmo
