#pragma once
// One V1 cut (or one video layer's clip) opened for the timeline export: the shared
// asset, its first video track, the display size after the track's transform, the
// duration of one source frame, the part of the source used and where it begins on
// the timeline. All times count 600,000 ticks a second.
#include "engine/develop/Looks.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaTime.h"
#include "records/Frame.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelmo::timeline_export {

struct TimelineShot {
    Frame frame;                                   // the cut as handed in (source, grade, trim)
    std::shared_ptr<const MediaAsset> asset;       // shared by every cut of the same file
    const MediaTrack* track = nullptr;             // the first video track, owned by the asset
    std::vector<const MediaTrack*> audioTracks;    // empty for a muted cut
    TrackTransform transform;
    MediaSize size;                                // display size
    MediaTime frameDuration;                       // of one source frame
    MediaTimeRange range;                          // the source part used
    MediaTime start;                               // on the timeline

    std::string name() const { return frame.url.lastPathComponent(); }
    MediaTime end() const { return start + range.duration; }
};

// The assets opened so far in one export, by URL.
using AssetTable = std::map<std::string, std::shared_ptr<const MediaAsset>>;

// The file name of `frame`'s source, for messages.
std::string sourceName(const Frame& frame);

// Opens the cut `frame` (which must carry its trim) starting at `start` on the
// timeline, with its audio tracks unless `muted`. Throws Problem with the sentences
// of the export or Cancelled.
TimelineShot openShot(AssetTable& assets, const Frame& frame, bool muted, double trimStart, double trimEnd,
                      const MediaTime& start, const CancellationToken& cancel);

// The frame duration of a track: the minimum frame duration when it agrees with the
// nominal rate within 0.0001 of a frame, else 1 ÷ the rate (30 without a usable
// rate), at 600,000 ticks a second.
MediaTime shotFrameDuration(const MediaTrack& track);

// The cube and kernel checks of one graded clip (Problem on failure).
void checkGradeNeeds(const Frame& frame, const Engine::CubeLibrary& library);

}  // namespace kelmo::timeline_export
