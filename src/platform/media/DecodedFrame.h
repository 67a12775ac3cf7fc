#pragma once
// One decoded picture of a video track, in the decoder's own pixel format, with
// its presentation time. Cheap to copy (the pixels are shared and immutable). The
// planes can be read directly (the motion tracker reads luma), and
// convertFrame turns the picture into working-space pixels.
#include "platform/media/ColorTags.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelmo {

namespace media {
struct FrameAccess;
}

// The pixel formats a frame can be built from by hand (decoders deliver these and
// many more).
enum class FramePixelFormat {
    yuv420p, yuv422p, yuv444p,           // 8-bit planar Y′, Cb, Cr
    yuv420p10, yuv422p10, yuv444p10,     // 10-bit planar, little-endian 16-bit words
    nv12,                                // 8-bit Y′ plane and interleaved CbCr
    p010,                                // 10-bit in the high bits of 16-bit words, interleaved CbCr
};

struct FramePlane {
    const std::uint8_t* data = nullptr;
    int bytesPerRow = 0;
    int width = 0;   // samples (an interleaved CbCr plane counts pairs)
    int height = 0;
};

class DecodedFrame {
public:
    DecodedFrame() = default;  // empty: width() and height() are 0

    int width() const;
    int height() const;
    bool empty() const { return !state_; }

    MediaTime time() const;       // presentation time
    MediaTime duration() const;   // as the file states it; invalid when unknown
    double seconds() const { return time().seconds(); }
    bool isKeyFrame() const;

    // The colour tags of this picture: the frame's own where the stream says them,
    // else the track's.
    ColorTags colors() const;
    int bitDepth() const;
    // log2 of the chroma subsampling (1, 1 for 4:2:0).
    int chromaShiftX() const;
    int chromaShiftY() const;
    bool isYUV() const;
    std::string pixelFormatName() const;

    int planeCount() const;
    FramePlane plane(int index) const;

    // A frame made from planes in memory (copied), e.g. a synthetic picture. Planes
    // are Y′, Cb, Cr (or Y′ and CbCr for the interleaved formats); bytesPerRow of 0
    // means tightly packed. Throws std::invalid_argument for a bad size.
    struct Source {
        const void* data;
        int bytesPerRow;
    };
    static DecodedFrame fromPlanes(FramePixelFormat format, int width, int height, const Source* planes,
                                   const ColorTags& colors, MediaTime time = MediaTime::zero());

private:
    friend struct media::FrameAccess;
    struct State;
    explicit DecodedFrame(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
};

}  // namespace kelmo
