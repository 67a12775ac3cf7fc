#pragma once
// The two loaders behind a cut cell's artwork: graded poster frames across the cut's
// source range, and 640 peak values of the clip's own sound. Both run on a worker,
// stop at their cancellation token and never report an error: a poster that cannot
// be made is left out, sound that cannot be read gives no peaks.
#include <functional>
#include <optional>
#include <vector>

#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/AudioReader.h"
#include "timeline/strip/TimelineArtwork.h"

namespace kelmo {

struct TimelineCut;
struct TimelineMedia;

namespace ClipArtwork {

constexpr double kPosterSpacing = 90;  // one poster per started 90 points of cell
constexpr int kMaximumPosters = 16;
constexpr int kPosterEdge = 200;       // posters fit in 200 × 200 pixels
constexpr double kMaximumTolerance = 0.35;
constexpr int kPeakCount = 640;
constexpr int kPeakStride = 7;          // every 7th float of the interleaved samples

// clamp(⌈width / 90⌉, 1, 16).
int posterCount(double cellWidth);
// How far from its segment's middle a poster may be taken: half a segment, at most 0.35 s.
double posterTolerance(double length, int count);
// The middle of segment i of `count` equal segments of the cut's source range.
double posterTime(const TimelineCut& cut, int i, int count);

// `count` posters of the cut, graded with the clip's grade at each frame's own time;
// on cancellation the posters made so far. `first`, when given, receives the first
// poster as soon as it is made (on the worker), so a cell can show it meanwhile.
TimelineArtworkEntry loadPosters(const TimelineCut& cut, const TimelineMedia& media,
                                 const Engine::CubeLibrary& library, int count, const CancellationToken& token,
                                 const std::function<void(const pixel::Bitmap&)>& first = {});

// The next block of 48 kHz stereo samples, none at the end; throws on a read error.
using BlockSource = std::function<std::optional<AudioBlock>()>;
// Peaks of the blocks over the source range start … end: the largest |sample| of every
// 7th float per bin. Empty when a read fails or the token is cancelled part way, so
// a partial waveform is never taken for a whole one.
std::vector<float> peaksOf(const BlockSource& next, double start, double end, const CancellationToken& token);
// The peaks of the cut's source range from the first audio track of its clip.
std::vector<float> readPeaks(const TimelineCut& cut, const CancellationToken& token);

}  // namespace ClipArtwork
}  // namespace kelmo
