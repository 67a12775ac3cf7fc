#pragma once
// Two steps of the preview pipeline: flattening a decoded picture into the half-float
// bitmap previews are graded from, and a once-only warm-up of the meter, develop and
// render path, which the pipeline asks for whenever the current shot is a RAW file.
#include "platform/pixel/Image.h"
#include "platform/pixel/Raster.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

namespace kelmo::Engine {

// The picture fitted to `longEdge` (never enlarged) and rendered at once into
// half-float RGBA in extended linear sRGB, so values below 0 and above 1 survive;
// the result is backed by that bitmap (8 bytes a pixel). None when the picture has
// an empty or infinite extent or rendering fails.
std::optional<pixel::Image> flattenPreviewImage(const pixel::Image& image, double longEdge);

// The same without fitting: `image` rendered over its extent into half-float RGBA.
using pixel::rasterizeHalfFloat;

// The picture for the screen: `image` rendered over its extent as 8-bit RGBA in sRGB.
// None when the extent is empty or infinite or rendering fails.
std::optional<pixel::Bitmap> displayRaster(const pixel::Image& image);

// A job that runs at most once however many threads demand it; a demand made while
// it runs waits for it to finish. A job that throws counts as run.
class OnceOnlyJob {
public:
    explicit OnceOnlyJob(std::function<void()> job) : job_(std::move(job)) {}
    void demand();
    bool hasRun() const { return ran_.load(); }

private:
    std::function<void()> job_;
    std::once_flag once_;
    std::atomic<bool> ran_{false};
};

// Meters a 128 × 96 mid-grey picture, balances a default grade from the reading as
// the automatic balance does, develops the picture with it and renders the result
// into an 8-bit sRGB bitmap that is thrown away: the first use of that path pays its
// one-time costs here rather than on the first RAW preview. Only the first demand in
// the life of the process does the work; a demand made meanwhile waits for it, later
// ones return at once.
void developWarmUp();

}  // namespace kelmo::Engine
