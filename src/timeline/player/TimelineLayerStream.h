#pragma once
// A forward decoder of one video layer's clip range: read(t) returns the graded frame
// shown at source second t, decoding only as far as needed and grading only the
// frame that is shown; a read inside the current frame costs nothing. Frames are
// decoded already turned upright and brought to the stream's even long edge inside
// the one conversion. It keeps a temporal window of its own. Not thread-safe: one
// task uses a stream at a time, and times never go backwards on one stream.
#include "engine/develop/Looks.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"
#include "viewer/LiveWindow.h"

#include <memory>
#include <optional>

namespace kelmo {

class TimelineLayerStream {
public:
    // Opens the layer record's clip (its `trim` is the layer's range) for reads from
    // source second `time` on, decoding at long edge `edge`. Throws Problem: "Cannot
    // open the video layer NAME." without a video track or a trim, the media layer's
    // sentence for a clip that cannot be opened; Cancelled.
    static std::unique_ptr<TimelineLayerStream> open(const Frame& file, int edge, double time,
                                                     const CancellationToken& cancel);
    ~TimelineLayerStream();

    // The graded frame that covers source second `time`. Throws Problem ("No video at
    // the selected point in NAME.", the media layer's read sentences) or Cancelled; a
    // failed read leaves the stream as it was after its last good frame.
    pixel::Image read(double time, const Engine::CubeLibrary& library, const CancellationToken& cancel);

    const Frame& file() const { return file_; }
    int edge() const { return edge_; }
    double lastTime() const { return lastTime_; }
    double interval() const { return interval_; }
    // Frames decoded and frames graded so far.
    int decoded() const { return decoded_; }
    int graded() const { return graded_; }

private:
    TimelineLayerStream(Frame file, int edge, double time, MediaAsset asset, const MediaTrack& track,
                        const CancellationToken& cancel);
    pixel::Image picture(const DecodedFrame& frame) const;

    Frame file_;
    int edge_;
    MediaAsset asset_;
    FrameReader reader_;
    ConversionOptions conversion_;
    double interval_ = 1.0 / 30;
    LiveWindow history_;
    std::optional<pixel::Image> frame_;
    double frameEnd_ = -1;
    bool exhausted_ = false;
    double lastTime_ = 0;
    int decoded_ = 0;
    int graded_ = 0;
};

}  // namespace kelmo
