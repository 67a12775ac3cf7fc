/*
 * Renders pictures into bitmaps for previews and can run one throwaway pass of metering,
 * balancing, developing and rendering in advance. A failed display rendering comes back as an
 * empty optional and a failed warm-up is swallowed, so neither interrupts the caller.
 */
#include "engine/sources/PreviewRaster.h"

#include "engine/develop/AutoBalance.h"
#include "engine/develop/Develop.h"
#include "records/Grade.h"
#include "engine/meter/Meter.h"
#include "engine/sources/Sizing.h"
#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <exception>

namespace kelmo::Engine {

std::optional<pixel::Image> flattenPreviewImage(const pixel::Image& image, double longEdge) {
    return rasterizeHalfFloat(fitLongEdge(image, longEdge));
}

std::optional<pixel::Bitmap> displayRaster(const pixel::Image& image) {
    const pixel::Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    try {
        pixel::Bitmap bitmap =
            pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
        if (bitmap.empty()) return std::nullopt;
        return bitmap;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void OnceOnlyJob::demand() {
    std::call_once(once_, [this] {
        // Set before the job starts, so hasRun() is already true while it is running.
        ran_ = true;
        // An exception leaving call_once would keep the flag unset, and the next demand would run
        // the job again.
        try {
            job_();
        } catch (...) {
            // The job's result is not wanted; a failure leaves nothing to undo.
        }
    });
}

namespace {

void warmUpOnce() {
    // A constant colour has no bounds; the crop gives it the finite extent that the rendering
    // below needs.
    const pixel::Image grey = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 128, 96});
    const pixel::Image developed = develop(grey, balancedGrade(meter(grey)), CubeLibrary{}, {}, std::nullopt, 0);
    const pixel::Rect extent = developed.extent();
    if (extent.isEmpty() || extent.isInfinite()) return;
    (void)pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
}

}  // namespace

void developWarmUp() {
    static OnceOnlyJob job(warmUpOnce);
    job.demand();
}

}  // namespace kelmo::Engine
