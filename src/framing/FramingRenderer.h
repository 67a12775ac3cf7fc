#pragma once
// Draws the preview of the crop and masks editor: the shot developed with the draft's
// grade at a chosen time, as an 8-bit RGBA picture in sRGB, with the source time of
// the frame it shows. A photo, and a clip at the frame the studio already decoded,
// develop the picture the editor opened with; another time of a clip reads that exact
// frame from the file (fitted in 1,600 × 1,600, upright) after a 38 ms pause that a
// cancel cuts short, so fast scrubbing reads nothing. The last frame read is kept, so
// renders at the same time (a slider being dragged) only develop again.
//
// One renderer per editor. Its requests run one at a time on its own serial queue;
// `render` may also be called on any one thread at a time.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/develop/Looks.h"
#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Executor.h"
#include "platform/media/ClipPictures.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"
#include "records/Grade.h"

namespace kelmo {

// What the renderer takes of the editor's snapshot of the shot.
struct FramingShot {
    Frame frame;                  // its URL tells a clip, its trim bounds the neighbours
    pixel::Image image;           // the picture the studio decoded
    // The looks and conversions the grade may name (the studio's shared table).
    std::shared_ptr<const Engine::CubeLibrary> library;
};

// The exact frame shown at a time of the clip, opened once.
class FramingFrameSource {
public:
    virtual ~FramingFrameSource() = default;
    // Throws Problem when there is no such frame, Cancelled when `token` is cancelled
    // (also in the middle of a decode).
    virtual ClipPicture frameAt(double seconds, const CancellationToken& token) = 0;
};

struct FramingPreview {
    pixel::Bitmap picture;  // RGBA8, sRGB
    double actual = 0;      // the source time of the frame developed
};

class FramingRenderer {
public:
    static constexpr const char* kCannotPreview = "Cannot preview this frame.";
    static constexpr double kLongEdge = 1600;
    static constexpr int kTimescale = 600'000;
    static constexpr Clock::Duration kPause = seconds(0.038);
    // A time this close to the decoded frame's is that frame.
    static constexpr double kSameTime = 0.00001;

    // The last frame read from the clip: the asked time, the frame's own time, the
    // frame and its neighbours (empty when none were read).
    struct Cached {
        double time = 0;
        double actual = 0;
        pixel::Image image;
        std::vector<pixel::Image> neighbors;
    };

    // Opens the clip's frame source; throws Problem when it cannot. The default opens
    // the file through MediaAsset and reads its first video track.
    using Opener = std::function<std::unique_ptr<FramingFrameSource>(const Url& url, const CancellationToken& token)>;
    static std::unique_ptr<FramingFrameSource> openClip(const Url& url, const CancellationToken& token);

    // `clock` times the pause; `queue` runs the requests (none: a serial queue of its own).
    explicit FramingRenderer(Clock& clock = Clock::system(), Opener open = {},
                             std::shared_ptr<Executor> queue = nullptr);
    ~FramingRenderer();
    FramingRenderer(const FramingRenderer&) = delete;
    FramingRenderer& operator=(const FramingRenderer&) = delete;

    // The shot developed with `grade` at `time` (seconds in the source clip). `source`
    // is the studio's decoded source: its time and neighbours go with the decoded
    // picture, its frame rate and duration bound the neighbours read. Throws Cancelled
    // when the token is cancelled at the start, during the pause, after a read or
    // before a neighbour; the frame source's Problem when the frame cannot be read;
    // kCannotPreview when the developed picture cannot be rasterised.
    FramingPreview render(const FramingShot& shot, const Grade& grade, const Source& source, double time,
                          const CancellationToken& token);

    Executor& queue() const { return *queue_; }
    std::optional<Cached> cached() const;
    // How many times the clip's frame source was asked for a frame.
    int reads() const;

private:
    FramingFrameSource& generator(const Url& url, const CancellationToken& token);
    Cached read(const FramingShot& shot, const Grade& grade, const Source& source, double time,
                const CancellationToken& token);

    Clock& clock_;
    Opener open_;
    std::shared_ptr<Executor> queue_;
    mutable std::mutex mutex_;
    std::unique_ptr<FramingFrameSource> generator_;
    std::optional<Cached> cached_;
    int reads_ = 0;
};

}  // namespace kelmo
