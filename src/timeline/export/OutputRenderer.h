#pragma once
// The last step of every output frame: the composed picture fitted to the output
// size (letter- or pillar-boxed in black, centred, an odd pixel to the right and
// the top), rendered in Rec. 709 R′G′B′ and converted to the encoder's limited-range
// 4:2:0 Y′CbCr straight into one of the writer's reused pictures (8-bit for H.264,
// 10-bit for HEVC). Each render runs as a job on a thread of its own, so the next
// frame is read and graded meanwhile: one frame is pending, and render() gives back
// the frame before it. Every pending job is waited for before its buffers can go:
// in finishPending and in the destructor.
#include "platform/media/VideoPicture.h"
#include "platform/pixel/Image.h"

#include <cstdint>
#include <functional>
#include <future>
#include <optional>

namespace kelmo::timeline_export {

struct RenderedFrame {
    VideoPicture picture;
    std::int64_t pts = 0;       // ticks of 600,000 a second
    std::int64_t duration = 0;
};

class OutputRenderer {
public:
    // `makePicture` hands out a blank picture of width × height (the writer's pool).
    OutputRenderer(std::function<VideoPicture()> makePicture, int width, int height);
    ~OutputRenderer();
    OutputRenderer(const OutputRenderer&) = delete;
    OutputRenderer& operator=(const OutputRenderer&) = delete;

    // Starts the render of `picture` and returns the previous frame once it is done
    // (none on the first call). Throws the previous render's error.
    std::optional<RenderedFrame> render(const pixel::Image& picture, std::int64_t pts, std::int64_t duration);
    // The pending frame, waited for; none when nothing is pending.
    std::optional<RenderedFrame> finishPending();

    // The fitting alone: `picture` scaled to fit width × height and centred over
    // black, the odd pixel right and top (picture space is y-up).
    static pixel::Image fitted(const pixel::Image& picture, int width, int height);

private:
    std::function<VideoPicture()> makePicture_;
    int width_;
    int height_;
    std::future<RenderedFrame> pending_;
};

}  // namespace kelmo::timeline_export
