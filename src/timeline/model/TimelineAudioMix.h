#pragma once
// The timeline's sound laid out on the lanes of one audio composition, with a record
// of which cut or sound owns each piece, and the volume automation that turns any
// mix (levels, fades, master, ducking of music under voice) into gain ramps for
// those lanes without touching the composition again.
#include "platform/dispatch/Cancellation.h"
#include "platform/media/AudioComposition.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"
#include "records/Uuid.h"
#include "timeline/model/TimelineMix.h"

#include <cstdint>
#include <map>
#include <string>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kelmo {

struct TimelineAudioMix {
    // Ducking: music starts to dip this long before voice, is back this long after,
    // and sits at this fraction of its level beneath it.
    static constexpr double kDuckLead = 0.15;
    static constexpr double kDuckRelease = 0.3;
    static constexpr double kDuckFloor = 0.25;
    // Regions of one lane keep this many ticks (0.05 s) between them.
    static constexpr std::int64_t kLaneGap = 30000;

    // A cut by its position in the cut list (and in the mix's levels), or a sound by id.
    using Owner = std::variant<std::size_t, Uuid>;

    struct Region {
        Owner owner;
        MediaTimeRange range;  // the owner's whole stretch on the timeline
        int trackCount = 1;    // audio tracks of the owner's file
        friend bool operator==(const Region&, const Region&) = default;
    };

    struct Lane {
        int track = 0;  // the composition track this lane fills
        std::vector<Region> regions;
        friend bool operator==(const Lane&, const Lane&) = default;
    };

    struct VoiceRange {
        double start = 0;
        double end = 0;
        friend bool operator==(const VoiceRange&, const VoiceRange&) = default;
    };

    // One V1 cut as the lanes see it.
    struct Cut {
        Url clip;
        MediaTimeRange range;  // the part of the clip used, in the clip's own time
        MediaTime start;       // where the cut begins on the timeline
        bool muted = false;
    };

    std::vector<Lane> lanes;

    // Lays the cuts' sound (in cut order, the order of the mix's levels) and the
    // mix's sounds (by offset) onto lanes of `composition`, each file opened once.
    // `duration` is the timeline's length. Throws Problem with the sentence for the
    // user, Cancelled, or a cut's own read error. Muted cuts and sounds get no region
    // at all, so a later mix cannot unmute them until the lanes are built again.
    // `assets`, when given, holds files the caller opened already (by path) and
    // receives the ones the build opens, for the renderer to use in turn.
    static TimelineAudioMix build(AudioComposition& composition, const std::vector<Cut>& cuts,
                                  const MediaTime& duration, const TimelineMix& mix,
                                  const CancellationToken& cancellation = CancellationToken::none(),
                                  std::map<std::string, MediaAsset>* assets = nullptr);

    // The composition tracks of the lanes, in lane order.
    std::vector<int> tracks() const;

    // Ramps for every lane, or none when there are no lanes or the mix is not valid.
    std::optional<AudioMixRamps> audioMix(const TimelineMix& mix) const;

    // Where unmuted voice sounds with a volume play, sorted and merged when closer
    // than lead + release.
    static std::vector<VoiceRange> voiceRanges(const std::vector<Lane>& lanes,
                                               const std::unordered_map<Uuid, const TimelineSound*>& sounds);
    // 1 away from voice, falling to the floor over the lead before a range, the floor
    // within it, rising back over the release after it.
    static double duckGain(const std::vector<VoiceRange>& ranges, double t);
};

}  // namespace kelmo
