#pragma once
// The exact still of the timeline at a time, while paused or scrubbing: the V1 frame of
// the cut and the frame of every visible layer, each read at zero tolerance (turned
// upright, fitted within the long edge and never enlarged), graded step by step as the
// export grades them, with temporal neighbours when the grade asks and the user is not
// scrubbing, and composed on the canvas as the live compositor composes it. Graded
// sources are kept as half-float plates, one per key (V1, or a layer id), so a repeated
// request at the same time and size only composes again. Scrubbing requests (960
// pixels) never bake, never read neighbours and clear every plate.
//
// render runs on strand() only, one request at a time.
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"
#include "records/Uuid.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/TimelineProgram.h"

#include <map>
#include <memory>
#include <optional>

namespace kelmo {

class TimelineStill {
public:
    struct Plate {
        Frame file;        // the source record it was made from
        double time = 0;   // the requested source time
        double edge = 0;   // the long edge it was made for
        pixel::Image image;  // graded, baked to half-float RGBA
    };
    using Key = std::optional<Uuid>;  // none: the V1 cut

    TimelineStill();
    ~TimelineStill();

    Executor& strand() { return *strand_; }

    // The composed still at timeline second `time` of `shot` (cut `index`), 8-bit RGBA in
    // sRGB. Throws Problem ("Reconnect NAME to preview this layer.", "Cannot preview
    // NAME.", the media layer's sentences) or Cancelled.
    pixel::Bitmap render(const TimelineProgram::Shot& shot, std::size_t index, const Engine::CubeLibrary& library,
                         bool scrubbing, const std::optional<TimelinePlan>& plan, double time,
                         const CancellationToken& cancel);

    // The graded picture of one source at source second `time`, from its plate when one
    // matches (same record, same time, an edge at least `edge`), else read and graded,
    // and baked into a plate when `bake` is set and not scrubbing.
    pixel::Image image(const Key& key, const Frame& file, const std::optional<MediaAsset>& asset,
                       std::optional<double> interval, const Engine::CubeLibrary& library, double time, double edge,
                       bool scrubbing, bool bake, const CancellationToken& cancel);

    // For tests: frames read (centre frames and neighbours), and the plates kept.
    int reads() const { return reads_; }
    const std::map<Key, Plate>& plates() const { return plates_; }

private:
    struct Generator {
        Url url;
        MediaAsset asset;
        std::unique_ptr<FrameReader> reader;
    };
    Generator& generator(const Key& key, const Frame& file, const std::optional<MediaAsset>& asset,
                         const CancellationToken& cancel);

    std::shared_ptr<QueueExecutor> strand_;
    std::map<Key, Generator> generators_;
    std::map<Key, Plate> plates_;
    int reads_ = 0;
};

}  // namespace kelmo
