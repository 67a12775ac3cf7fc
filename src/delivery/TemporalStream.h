#pragma once
// The temporal denoise of a movie export, frame by frame. The export's video pump
// pushes every decoded frame in presentation order; the stream turns each upright,
// filters it with the frames just before and after it, develops it with the shot's
// grade, scales it to the output size and renders it into a picture of the movie
// writer's pool. A frame comes out two calls after it went in: call n + 1 starts its
// render (on the shared pool) before it waits for the render of call n, so at most
// two renders are in flight and the next frame's preparation overlaps the last
// frame's render. After the end marker (push of nothing) the last frame is taken with
// takePending.
//
// The filter itself is the engine's (kelmo::TemporalStream::filter, which the develop
// chain and the LUT previews call too); this class adds the stream to it.
#include "engine/develop/Looks.h"
#include "engine/develop/TemporalFilter.h"
#include "platform/dispatch/PoolJob.h"
#include "platform/media/DecodedFrame.h"
#include "platform/media/MediaTime.h"
#include "platform/media/TrackTransform.h"
#include "platform/media/VideoPicture.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"

#include <functional>
#include <optional>

namespace kelmo::Engine {

inline constexpr const char* kNoPixelsMessage = "A decoded video frame has no pixels.";
inline constexpr const char* kTemporalDimensionsMessage = "Unexpected temporal input dimensions.";
inline constexpr const char* kTemporalFilterMessage = "Kelmo could not apply the temporal filter.";
inline constexpr const char* kTemporalFrameMessage = "Cannot allocate a 10-bit video frame.";
inline constexpr const char* kTemporalMissingMessage = "Kelmo\u2019s temporal filter is missing. Rebuild the app.";

// A neighbour counts when it lies more than this from the frame, and no more than
// kTemporalReach frame durations away (so a frame beyond a gap does not).
inline constexpr double kTemporalSameTime = 0.00001;
inline constexpr double kTemporalReach = 1.65;

// One finished frame: the picture to encode at the source time `time` for `duration`.
struct StreamFrame {
    VideoPicture picture;
    MediaTime time;
    MediaTime duration;
};

class TemporalStream : public kelmo::TemporalStream {
public:
    // One decoded frame in the window, upright, its extent at the origin.
    struct Input {
        pixel::Image image;
        MediaTime time;
        MediaTime duration;
    };

    struct Setup {
        Frame file;                           // the shot; its grade is applied to every frame
        const CubeLibrary* library = nullptr;  // the studio's cubes, held (must outlive the stream)
        MediaSize expected;                   // the exact size of every frame once upright
        TrackTransform transform;             // the track's display matrix; only its 2 × 2 part is used
        int width = 0;                        // of every output picture
        int height = 0;
        double frame = 1.0 / 30;              // the clip's frame duration, seconds
        std::function<VideoPicture()> pool;   // a blank output picture (the writer's pool)
        pixel::ColorSpace transfer = pixel::ColorSpace::rec709();  // what the output pictures are coded in
    };

    explicit TemporalStream(Setup setup);
    // Waits for a render still running.
    ~TemporalStream();
    TemporalStream(const TemporalStream&) = delete;
    TemporalStream& operator=(const TemporalStream&) = delete;

    // The next decoded frame, or none for the end of the input. Returns the finished
    // frame of an earlier call, or none. Throws Problem with the sentences above:
    // kNoPixelsMessage and kTemporalDimensionsMessage leave the stream unchanged; after
    // any later failure the window has still moved on.
    std::optional<StreamFrame> push(const std::optional<DecodedFrame>& sample);
    // Waits for the render in flight and returns its frame; none when there is none.
    std::optional<StreamFrame> takePending();

    // The neighbours of `current` among `previous` and `next`, in that order: each
    // one present and more than kTemporalSameTime, at most kTemporalReach × `frame`
    // seconds from it.
    static std::vector<pixel::Image> neighbours(const Input& current, const std::optional<Input>& previous,
                                                const std::optional<Input>& next, double frame);
    // The picture of a decoded frame turned upright by the transform (a, −b, −c, d)
    // in picture space (y up) and moved back to the origin.
    static pixel::Image oriented(const pixel::Image& image, const TrackTransform& transform);

private:
    Setup setup_;
    std::optional<Input> previous_;
    std::optional<Input> current_;
    // The render in flight, into its frame's own picture.
    PoolJob<StreamFrame> pending_;
};

}  // namespace kelmo::Engine
