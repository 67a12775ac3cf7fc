#pragma once
// The playable form of the timeline's cuts: one shot per cut (which file, which source
// frames, where on the timeline, how the picture is turned, which grade develops it),
// the cuts' video segments laid back to back on ticks of 600,000 a second so that
// consecutive segments meet exactly, and the timeline's sound as lanes of one audio
// composition with the ramps of the current mix. Built once off the main thread and
// never edited afterwards, except that a new mix replaces `audioMix`.
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/AudioComposition.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/TrackTransform.h"
#include "records/Frame.h"
#include "timeline/model/TimelineAudioMix.h"
#include "timeline/model/TimelineMix.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

struct TimelineProgram {
    struct Shot {
        Frame file;           // the cut's clip record; `trim` holds the cut's source range
        MediaAsset asset;     // the opened clip, shared by every shot of that file
        double start = 0;     // timeline seconds at which the cut begins
        double end = 0;       // timeline seconds at which it ends
        double sourceStart = 0;  // source seconds shown at `start`
        double interval = 1.0 / 30;  // seconds per source frame
        TrackTransform transform;    // the video track's preferred transform
        // The cut's video segment: timeline ticks [startTick, endTick), showing the
        // source from sourceTick on.
        std::int64_t startTick = 0;
        std::int64_t endTick = 0;
        std::int64_t sourceTick = 0;
    };

    AudioComposition composition;         // the audio lanes of the cuts and sounds
    TimelineAudioMix mix;                 // which cut or sound owns each lane region
    std::optional<AudioMixRamps> audioMix;  // the current volume automation
    std::vector<Shot> shots;              // one per cut, in timeline order; never empty
    // Every file the program opened (the cuts' clips and the sounds), by path, for
    // the sound's renderer to read without opening them again.
    std::map<std::string, MediaAsset> assets;

    // The timeline's length: the last shot's end.
    double duration() const { return shots.empty() ? 0 : shots.back().end; }

    // Opens a clip; MediaAsset::open (the safe movie opener) unless a test counts opens.
    using Opener = std::function<MediaAsset(const Url&, const CancellationToken&)>;

    // The program of `frames` (each with `trim` set to its cut's source range), their
    // cuts' mute flags (missing entries play) and the mix. Each file is opened once,
    // a sound of a cut's clip reading the cut's opened file.
    // Throws Problem with the sentence for the user: "Add a clip to preview the
    // timeline.", "No video track in NAME.", "Check the in and out points of NAME.",
    // "Keep at least one frame in NAME.", or a media or audio lane error unchanged;
    // Cancelled when `cancel` is cancelled (tested before every cut).
    static TimelineProgram build(const std::vector<Frame>& frames, const std::vector<bool>& mutes,
                                 const TimelineMix& mix,
                                 const CancellationToken& cancel = CancellationToken::none(),
                                 const Opener& open = {});

    // The shot that shows timeline second `time`: the first whose end lies after it,
    // the first shot for times before 0 and the last for times at or past the end;
    // a time on a boundary belongs to the later shot. 0 for fewer than two shots.
    static std::size_t shotIndex(const std::vector<Shot>& shots, double time);
};

// A timeline second as ticks of 600,000 a second, rounded with halves away from zero
// (MediaTime::fromSeconds); none when it does not fit 64 bits or is not a number.
std::optional<std::int64_t> timelineTicks(double seconds);

}  // namespace kelmo
