// Building the program of the cuts: each clip opened once, each cut's range checked
// against its clip, the segments placed on whole ticks so that they meet exactly,
// and the sound laid onto the lanes of the audio composition.
#include "timeline/player/TimelineProgram.h"

#include "platform/core/Problem.h"
#include "platform/media/MediaTime.h"

#include <cmath>
#include <map>
#include <string>

namespace kelmo {

namespace {

struct Media {
    MediaAsset asset;
    const MediaTrack* track = nullptr;
    double duration = 0;
    TrackTransform transform;
    double interval = 1.0 / 30;
};

// Runs once per distinct path, because build keeps the result in its table. A throw from the
// opener or for a missing video track comes before anything is stored.
Media loadMedia(const Url& url, const CancellationToken& cancel, const TimelineProgram::Opener& open) {
    MediaAsset asset = open ? open(url, cancel) : [&] {
        MediaReadOptions options;
        options.cancellation = cancel;
        return MediaAsset::open(url, options);
    }();
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem("No video track in " + url.lastPathComponent() + ".");
    Media media{asset, track, asset.duration().seconds(), track->preferredTransform, track->frameDurationSeconds()};
    return media;
}

}  // namespace

std::optional<std::int64_t> timelineTicks(double seconds) {
    const MediaTime time = MediaTime::fromSeconds(seconds);
    if (!time.isNumeric()) return std::nullopt;
    return time.value();
}

TimelineProgram TimelineProgram::build(const std::vector<Frame>& frames, const std::vector<bool>& mutes,
                                       const TimelineMix& mix, const CancellationToken& cancel, const Opener& open) {
    TimelineProgram program;
    std::map<std::string, Media> table;
    std::vector<TimelineAudioMix::Cut> cuts;
    double cursor = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        throwIfCancelled(cancel);
        const Frame& frame = frames[i];
        const std::string name = frame.url.lastPathComponent();
        auto found = table.find(frame.url.path());
        // Lookup is by path, so a clip cut into three shots is opened at its first cut and found
        // at the next two. References into a std::map survive later inserts, which keeps `media`
        // valid.
        if (found == table.end()) found = table.emplace(frame.url.path(), loadMedia(frame.url, cancel, open)).first;
        const Media& media = found->second;

        const auto& trim = frame.trim;
        // The comparisons are negated so that NaN fails them too. The end may pass the clip's
        // duration by 0.0001 s to absorb rounding: for a 10 s clip 10.00005 is accepted, 10.001 is
        // not.
        if (!trim || !std::isfinite(trim->start) || !std::isfinite(trim->end) || !(trim->start >= 0) ||
            !(trim->end <= media.duration + 0.0001) || !(trim->start < trim->end))
            throw Problem("Check the in and out points of " + name + ".");
        const double length = trim->end - trim->start;
        const std::optional<std::int64_t> start = timelineTicks(cursor);
        // The end is rounded from the running total, not from the cut's own length, so it equals
        // the next cut's start. With two cuts of 1000.4 ticks the first is [0, 1000) and the
        // second [1000, 2001), 1001 ticks long; rounding each length would lose a tick.
        const std::optional<std::int64_t> end = timelineTicks(cursor + length);
        const std::optional<std::int64_t> source = timelineTicks(trim->start);
        if (!start || !end || !source) throw Problem("Check the in and out points of " + name + ".");
        // A cut whose two ends round to the same tick would give an empty segment.
        if (!(*end > *start)) throw Problem("Keep at least one frame in " + name + ".");

        cuts.push_back({frame.url,
                        {MediaTime(*source, MediaTime::kDefaultTimescale),
                         MediaTime(*end - *start, MediaTime::kDefaultTimescale)},
                        MediaTime(*start, MediaTime::kDefaultTimescale),
                        i < mutes.size() ? bool(mutes[i]) : false});
        Shot shot{frame, media.asset, cursor, cursor + length, trim->start, media.interval, media.transform,
                  *start, *end, *source};
        program.shots.push_back(std::move(shot));
        cursor += length;
    }
    if (program.shots.empty()) throw Problem("Add a clip to preview the timeline.");
    // Filled before the mix is built, which is handed this map and can find the cuts' opened clips
    // there.
    for (const auto& [path, media] : table) program.assets.emplace(path, media.asset);
    program.mix = TimelineAudioMix::build(program.composition, cuts, MediaTime::fromSeconds(cursor), mix, cancel,
                                          &program.assets);
    program.audioMix = program.mix.audioMix(mix);
    return program;
}

std::size_t TimelineProgram::shotIndex(const std::vector<Shot>& shots, double time) {
    // Also keeps size() - 1 from wrapping on an empty list, so the caller must check for shots
    // before using the index.
    if (shots.size() < 2) return 0;
    std::size_t low = 0, high = shots.size() - 1;
    // The first shot whose end lies after the time; the last one when none does.
    while (low < high) {
        // With ends 2, 5 and 9 and time 5, mid is 1, 5 < 5 fails, and low becomes 2: the boundary
        // goes to the later shot. At time 12 the search also stops at 2, the last one.
        const std::size_t mid = (low + high) / 2;
        if (time < shots[mid].end) high = mid;
        else low = mid + 1;
    }
    return low;
}

}  // namespace kelmo
