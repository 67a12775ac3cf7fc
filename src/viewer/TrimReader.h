#pragma once
// Grabs the frames the trim sheet shows, from the clip file, and develops them with
// the shot's grade: small thumbnails for the filmstrip (any frame within 0.3 s of the
// asked time, fitted in 150 × 150) and the exact frame at the playhead for the large
// preview (fitted in 1,280 × 1,280, with its neighbours when the grade asks for
// temporal noise reduction). The first request opens the clip and fixes the kind for
// the reader's whole life: a sheet keeps one reader for previews and makes a fresh
// one for each filmstrip pass. Requests run one at a time on the reader's own serial
// queue; the blocking `frame` may also be called on any one thread at a time.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/media/MediaTime.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "projects/GradeSnapshot.h"
#include "records/ClipRange.h"

namespace kelmo {

// The two kinds of request, by their box and tolerance.
struct TrimFrameKind {
    double longEdge;       // the grabbed frame fits within longEdge × longEdge, never enlarged
    double toleranceSeconds;  // before and after the asked time
};
inline constexpr TrimFrameKind kTrimThumbnail{150, 0.3};
inline constexpr TrimFrameKind kTrimPreview{1280, 0};
// Timescales of the asked times: the frames and tolerances, and the neighbour frames.
inline constexpr int kTrimRequestTimescale = 60'000;
inline constexpr int kTrimNeighbourTimescale = 600'000;

// The clip's frame duration: 1 / rate for a usable rate, else 1/30 s.
double trimFrameDuration(double frameRate);
// The smaller of the frame duration and the clip's duration.
double trimFrameStep(double duration, double frameRate);

// A grabbed frame: the picture in the working space, upright, and the presentation
// time of the frame it shows (not a number when unknown).
struct TrimGrab {
    pixel::Image image;
    double seconds = 0;
};

// What a reader grabs frames from: the clip, opened once.
class TrimFrameSource {
public:
    virtual ~TrimFrameSource() = default;
    // The frame at `time` within the tolerances; throws Problem when there is none,
    // Cancelled when `token` is cancelled (also in the middle of a decode).
    virtual TrimGrab grab(const MediaTime& time, const MediaTime& before, const MediaTime& after,
                          const CancellationToken& token) = 0;
};

// What one request did, for callers that check the frame and its neighbours.
struct TrimFrameReport {
    double frameTime = 0;             // the time the frame was developed at
    std::vector<double> neighbours;  // the actual times of the neighbours developed with it, in order
};

class TrimReader {
public:
    static constexpr const char* kCannotPreview = "Cannot preview this frame.";

    // Opens the frame source of a clip for a kind; throws Problem when the clip cannot
    // be opened. The default opens the file through MediaAsset (file only, the
    // QuickTime demuxer, no references) and reads its first video track.
    using Opener = std::function<std::unique_ptr<TrimFrameSource>(const Url& url, const TrimFrameKind& kind,
                                                                  const CancellationToken& token)>;
    static std::unique_ptr<TrimFrameSource> openClip(const Url& url, const TrimFrameKind& kind,
                                                     const CancellationToken& token);

    explicit TrimReader(Opener open = {}, std::shared_ptr<Executor> queue = nullptr);
    ~TrimReader();
    TrimReader(const TrimReader&) = delete;
    TrimReader& operator=(const TrimReader&) = delete;

    // The developed frame near `time` (seconds from the clip's start), 8-bit RGBA in
    // sRGB. `trim` bounds the neighbour frames (none: the whole clip). Throws Cancelled
    // when the token is cancelled at the start, after the frame was read or before a
    // neighbour; the source's Problem when the frame cannot be read; kCannotPreview when
    // the developed picture cannot be rendered.
    pixel::Bitmap frame(const GradeSnapshot& snapshot, bool thumbnail, const Source& source,
                        const std::optional<ClipRange>& trim, double time, const CancellationToken& token,
                        TrimFrameReport* report = nullptr);

    // The reader's serial queue, where requests are posted.
    Executor& queue() const { return *queue_; }
    // Whether the first request opened the clip, and for which kind.
    std::optional<bool> openedForThumbnails() const;

private:
    TrimFrameSource& generator(const Url& url, bool thumbnail, const CancellationToken& token);

    Opener open_;
    std::shared_ptr<Executor> queue_;
    mutable std::mutex mutex_;
    std::unique_ptr<TrimFrameSource> generator_;
    std::optional<bool> thumbnail_;
};

}  // namespace kelmo
