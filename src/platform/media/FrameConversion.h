#pragma once
// The one conversion from a decoded frame to working-space pixels, shared by
// posters, playback, analysis and export: Y′CbCr (8 to 16 bits, 4:2:0, 4:2:2,
// 4:4:4, limited or full range, BT.601 / 709 / 2020 matrices) or RGB code values
// become float RGBA with the clip's transfer decoded to linear light and its
// primaries converted to the sRGB primaries. Values outside 0..1 are kept. Runs on
// the shared thread pool, vectorised where the processor allows.
#include "platform/media/DecodedFrame.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/media/TrackTransform.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace kelmo {

struct ConversionOptions {
    // An exact output size, when both are above 0 (before the orientation).
    int width = 0;
    int height = 0;
    // Otherwise a bound: the picture is scaled down, keeping its aspect, to fit
    // within maxWidth × maxHeight (0 means no bound on that side); never enlarged.
    int maxWidth = 0;
    int maxHeight = 0;
    // Applied after scaling: the track's preferred transform, so the picture comes
    // out the way it is shown.
    std::optional<TrackTransform> orientation;
    // The clip's own R′G′B′ code values (its curve and primaries kept) instead of
    // working-space light, for codedPictureImage (MediaImage.h): a develop whose first
    // step wants those code values (a camera conversion) then does not decode and
    // re-encode every pixel.
    bool codeValues = false;
};

// The output size for a picture of width × height under the options, before the
// orientation; each side at least 1.
void conversionSize(int width, int height, const ConversionOptions& options, int& outWidth, int& outHeight);

// Rescaling keeps scalers for the next picture of the same sizes and formats, each
// with threads and buffers of its own: at most this many idle ones, process-wide.
inline constexpr std::size_t kKeptScalers = 4;
// How many are kept now.
std::size_t keptScalers();

FloatRGBABuffer convertFrame(const DecodedFrame& frame, const ConversionOptions& options = {});
// The same into a caller's buffer, whose storage is reused when large enough.
void convertFrame(const DecodedFrame& frame, FloatRGBABuffer& into, const ConversionOptions& options = {});

// A frame's pixels converted a run of a row at a time as they are asked for, each to
// the very values convertFrame gives it: for a frame drawn once, whose rows then go
// straight into the next step without a whole converted picture in between. Only for
// frames convertFrame reads directly in a planar layout, at their own size and
// upright, on processors with the vector unit that path needs: make() gives none for
// the rest.
class FrameRows {
public:
    static std::shared_ptr<const FrameRows> make(const DecodedFrame& frame, const ConversionOptions& options = {});
    ~FrameRows();

    int width() const;
    int height() const;
    // The frame's colour tags, resolved as convertFrame resolves them.
    const ColorTags& colors() const;
    // Pixels x to x + n − 1 of row y (0 is the top) into three planes of straight
    // colour (alpha is 1). Safe from any number of threads at once.
    void convert(int x, int y, int n, float* r, float* g, float* b) const;

    struct State;
    explicit FrameRows(std::unique_ptr<State> state);

private:
    std::unique_ptr<State> state_;
};

// Turns a picture by an axis-aligned transform (quarter turns and mirrors), or
// resamples it by nearest pixel for any other invertible one (outside the source
// transparent). The result's origin is the transformed picture's top left.
FloatRGBABuffer orientPicture(const FloatRGBABuffer& picture, const TrackTransform& transform);

}  // namespace kelmo
