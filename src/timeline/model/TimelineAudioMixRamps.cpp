// The volume automation of the timeline's lanes: per region the owner's level, fades,
// master, track count and ducking become linear gain ramps in ticks.
#include "timeline/model/TimelineAudioMix.h"

#include <algorithm>
#include <cmath>

namespace kelmo {
namespace {

constexpr std::int32_t kTicks = MediaTime::kDefaultTimescale;

std::int64_t ticksOf(const MediaTime& time) { return time.convertScale(kTicks).value(); }
// Seconds to ticks only through MediaTime, which refuses what does not fit.
std::int64_t ticksOfSeconds(double seconds) { return ticksOf(MediaTime::fromSeconds(seconds, kTicks)); }

// The defaults describe silence, which is what shapeOf returns for a sound that is muted or no
// longer in the mix.
struct Shape {
    double volume = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    bool ducked = false;
};

// Looks up the owner's current settings, so a changed level or a newly muted sound takes effect on
// existing lanes. A cut past the end of the levels plays at full volume, and cuts are never
// ducked.
Shape shapeOf(const TimelineAudioMix::Owner& owner, const TimelineMix& mix,
              const std::unordered_map<Uuid, const TimelineSound*>& sounds) {
    if (const auto* cut = std::get_if<std::size_t>(&owner)) {
        if (*cut < mix.levels.size()) {
            const TimelineLevel& l = mix.levels[*cut];
            return {l.volume, l.fadeIn, l.fadeOut, false};
        }
        return {1, 0, 0, false};
    }
    const auto found = sounds.find(std::get<Uuid>(owner));
    if (found == sounds.end() || found->second->muted) return {};
    const TimelineSound& s = *found->second;
    return {s.level.volume, s.level.fadeIn, s.level.fadeOut, s.role == TimelineRole::music && s.ducking};
}

}  // namespace

std::vector<int> TimelineAudioMix::tracks() const {
    std::vector<int> out;
    out.reserve(lanes.size());
    for (const Lane& lane : lanes) out.push_back(lane.track);
    return out;
}

// Takes times from the lanes, not from the offsets in the mix, because the lanes say where the
// sound was really laid. A voice file with several tracks has a region for each and so appears
// more than once; merging removes the repeats.
std::vector<TimelineAudioMix::VoiceRange> TimelineAudioMix::voiceRanges(
    const std::vector<Lane>& lanes, const std::unordered_map<Uuid, const TimelineSound*>& sounds) {
    std::vector<VoiceRange> found;
    for (const Lane& lane : lanes)
        for (const Region& region : lane.regions) {
            const auto* id = std::get_if<Uuid>(&region.owner);
            if (!id) continue;
            const auto sound = sounds.find(*id);
            if (sound == sounds.end()) continue;
            const TimelineSound& s = *sound->second;
            if (s.muted || s.role != TimelineRole::voice || !(s.level.volume > 0)) continue;
            found.push_back({region.range.start.seconds(), region.range.end().seconds()});
        }
    std::stable_sort(found.begin(), found.end(),
                     [](const VoiceRange& a, const VoiceRange& b) { return a.start < b.start; });
    // Lead plus release in double precision: 0.44999999999999996, not 0.45.
    const double mergeGap = kDuckLead + kDuckRelease;
    std::vector<VoiceRange> merged;
    // Voice at 2 to 4 s and 4.4 to 6 s becomes 2 to 6 s, so the music does not swell for a moment
    // in between; a start at 4.5 s stays separate. The maximum matters when a later range ends
    // inside an earlier one.
    for (const VoiceRange& r : found) {
        if (!merged.empty() && r.start - merged.back().end <= mergeGap)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

// For voice from 10 to 12 s, the gain at 9.925 s is 0.25 + 0.75 × 0.5 = 0.625 and at 12.1 s it is
// 0.5. Inside the range u and w are not positive, which leaves the floor. The first match suffices
// because voiceRanges keeps ranges too far apart for their slopes to overlap.
double TimelineAudioMix::duckGain(const std::vector<VoiceRange>& ranges, double t) {
    for (const VoiceRange& r : ranges) {
        if (r.start - kDuckLead <= t && t <= r.end + kDuckRelease) {
            const double u = (r.start - t) / kDuckLead;
            const double w = (t - r.end) / kDuckRelease;
            return kDuckFloor + (1 - kDuckFloor) * std::max({0.0, u, w});
        }
    }
    return 1;
}

std::optional<AudioMixRamps> TimelineAudioMix::audioMix(const TimelineMix& mix) const {
    if (lanes.empty() || !mix.isValid()) return std::nullopt;
    std::unordered_map<Uuid, const TimelineSound*> sounds;
    for (const TimelineSound& s : mix.sounds) sounds.emplace(s.id, &s);
    const std::vector<VoiceRange> voices = voiceRanges(lanes, sounds);

    AudioMixRamps out;
    out.tracks.reserve(lanes.size());
    for (const Lane& lane : lanes) {
        std::vector<GainRamp> ramps;
        // The tick up to which this lane already has ramps. Each region continues from it, which
        // relies on regions being in time order.
        std::int64_t prev = 0;
        for (const Region& region : lane.regions) {
            const Shape shape = shapeOf(region.owner, mix, sounds);
            const std::int64_t regionStart = ticksOf(region.range.start);
            const std::int64_t regionEnd = ticksOf(region.range.end());
            const double s = region.range.start.seconds();
            const double e = region.range.end().seconds();
            const double length = e - s;
            double fi = shape.fadeIn;
            double fo = shape.fadeOut;
            // Fades that do not fit shrink in proportion: 3 s and 1 s on a 2 s region become 1.5 s
            // and 0.5 s. The maximum keeps rounding from making the second one negative.
            if (fi + fo > length && length >= 0) {
                fi = fi / (fi + fo) * length;
                fo = std::max(0.0, length - fi);
            }
            // A voice range counts even if only its lead or release reaches into the region.
            std::vector<VoiceRange> relevant;
            if (shape.ducked)
                for (const VoiceRange& r : voices)
                    if (r.end + kDuckRelease > s && e > r.start - kDuckLead) relevant.push_back(r);
            // Each track of the owner's file gets an equal share: with two tracks, volume 0.8 and
            // master 1, each plays at 0.4.
            const double v = shape.volume * (mix.master / double(region.trackCount));

            // With nothing changing over time, one flat ramp covers both the gap before the region
            // and the region itself.
            if (fi == 0 && fo == 0 && relevant.empty()) {
                const float g = float(v);
                ramps.push_back({prev, regionEnd, g, g});
                prev = regionEnd;
                continue;
            }
            // The checks for a positive fade also keep a missing one from dividing by zero.
            const auto env = [&](double t) {
                if (fi > 0 && t < s + fi) return (t - s) / fi;
                if (fo > 0 && t > e - fo) return (e - t) / fo;
                return 1.0;
            };
            const auto duck = [&](double t) { return duckGain(relevant, t); };
            const auto gain = [&](double t) { return env(t) * v * duck(t); };

            // These are the places where a fade or a dip can change slope, so between two
            // neighbouring points both curves are straight lines.
            std::vector<double> points{s, e, s + fi, e - fo};
            for (const VoiceRange& r : relevant)
                points.insert(points.end(), {r.start - kDuckLead, r.start, r.end, r.end + kDuckRelease});
            std::erase_if(points, [&](double p) { return !(s <= p && p <= e); });
            // std::unique drops only adjacent equals, so the sort has to come first.
            std::sort(points.begin(), points.end());
            points.erase(std::unique(points.begin(), points.end()), points.end());

            // The gap before the region holds the region's opening gain, which is 0 when it fades
            // in.
            if (prev < regionStart) {
                const float g = float(gain(s));
                ramps.push_back({prev, regionStart, g, g});
            }
            for (std::size_t i = 0; i + 1 < points.size(); ++i) {
                const double p = points[i];
                const double q = points[i + 1];
                // Where fade and dip both change, their product is a curve, so 16 short ramps
                // approximate it. If just one changes, a single linear ramp is exact.
                const int steps = env(p) != env(q) && duck(p) != duck(q) ? 16 : 1;
                std::int64_t from = ticksOfSeconds(p);
                double fromGain = gain(p);
                for (int k = 1; k <= steps; ++k) {
                    // The last step uses q itself, so rounding cannot shift it off the tick where
                    // the next pair begins.
                    const double t = k == steps ? q : p + k * (q - p) / steps;
                    const std::int64_t to = ticksOfSeconds(t);
                    // A step too short to reach the next tick is passed over without moving `from`
                    // or `fromGain`, so the next ramp still starts where the last one ended.
                    if (to <= from) continue;
                    const double toGain = gain(t);
                    ramps.push_back({from, to, float(fromGain), float(toGain)});
                    from = to;
                    fromGain = toGain;
                }
            }
            prev = regionEnd;
        }
        // One entry per lane, so the entries line up with what tracks() returns.
        out.tracks.push_back(std::move(ramps));
    }
    return out;
}

}  // namespace kelmo
