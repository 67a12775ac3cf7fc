#include "timeline/export/OutputRenderer.h"

#include "engine/cubes/CubeApply.h"
#include "engine/sources/Sizing.h"
#include "platform/media/YCbCrConversion.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/RenderContext.h"

#include <cmath>

namespace kelmo::timeline_export {

namespace {

// A fitted side: the scaled side rounded, the whole output side when within a pixel.
double fittedSide(double side, double scale, double output) {
    const double scaled = std::round(side * scale);
    return output - scaled <= 1 ? output : std::max(scaled, 1.0);
}

}  // namespace

OutputRenderer::OutputRenderer(std::function<VideoPicture()> makePicture, int width, int height)
    : makePicture_(std::move(makePicture)), width_(width), height_(height) {}

OutputRenderer::~OutputRenderer() {
    // The job writes into the writer's picture: it must end before the writer goes.
    if (pending_.valid()) pending_.wait();
}

pixel::Image OutputRenderer::fitted(const pixel::Image& picture, int width, int height) {
    const pixel::Rect e = picture.extent();
    const double W = width, H = height;
    if (!(e.width > 0) || !(e.height > 0))
        return pixel::Image::constant({0, 0, 0, 1}).cropped({0, 0, W, H});
    const double s = std::min(W / e.width, H / e.height);
    const double fw = fittedSide(e.width, s, W), fh = fittedSide(e.height, s, H);
    pixel::Image scaled = Engine::resizeImage(picture, fw, fh);
    if (fw == W && fh == H) return scaled;
    const double dx = std::floor((W - fw) / 2), dy = std::floor((H - fh) / 2);
    return scaled.transformed(pixel::Affine::translation(dx, dy), pixel::Sampling::nearest)
        .composited(pixel::Image::constant({0, 0, 0, 1}).cropped({0, 0, W, H}));
}

std::optional<RenderedFrame> OutputRenderer::render(const pixel::Image& picture, std::int64_t pts,
                                                    std::int64_t duration) {
    const pixel::Image frame = fitted(picture, width_, height_);
    RenderedFrame blank{makePicture_(), pts, duration};
    // The job owns its picture until it is collected. Bands of rows are converted to
    // Y′CbCr while still in the cache, with no whole rendered frame between.
    std::future<RenderedFrame> job = std::async(std::launch::async, [frame, blank = std::move(blank)]() mutable {
        renderToYCbCr(Engine::rasterContext(), frame, pixel::ColorSpace::rec709(), blank.picture);
        return std::move(blank);
    });
    std::optional<RenderedFrame> previous;
    try {
        previous = finishPending();
    } catch (...) {
        job.wait();
        throw;
    }
    pending_ = std::move(job);
    return previous;
}

std::optional<RenderedFrame> OutputRenderer::finishPending() {
    if (!pending_.valid()) return std::nullopt;
    std::future<RenderedFrame> job = std::move(pending_);
    return job.get();
}

}  // namespace kelmo::timeline_export
