/*
 * Loads a shot, develops it with a grade and rasterises the result, going through two injected
 * functions, load_ and develop_, that the default constructor binds to the engine. For the large
 * pair, the loaded source and the before bitmap of the last shot stay in members guarded by
 * renderLock_, so a second call for the same URL goes straight to developing the after side. Tiles
 * use the same two functions but work on locals only, without the lock. Cancellation is tested
 * between the slow steps and surfaces as an exception.
 */
#include "shoot/ShootRenderer.h"

#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo::shoot {
namespace {

void check(const CancellationToken& cancel) {
    throwIfCancelled(cancel);
}

// The whole picture in 8-bit sRGB, rendered now; none for an empty or endless extent.
std::optional<pixel::Bitmap> rendered(const pixel::Image& image) {
    const pixel::Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    pixel::Bitmap bitmap =
        pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
    if (bitmap.empty()) return std::nullopt;
    return bitmap;
}

}  // namespace

ShootRenderer::ShootRenderer()
    : ShootRenderer(
          [](const Frame& f, double edge, double position, const CancellationToken& cancel) {
              return Engine::loadSource(f, edge, position, cancel);
          },
          [](const pixel::Image& picture, const Grade& grade, const Engine::CubeLibrary& library,
             const std::vector<pixel::Image>& neighbours, double time) {
              return rendered(Engine::develop(picture, grade, library, neighbours, std::nullopt, time));
          }) {}

ShootRenderer::ShootRenderer(Loader load, Developer develop) : load_(std::move(load)), develop_(std::move(develop)) {}

std::pair<pixel::Bitmap, pixel::Bitmap> ShootRenderer::render(const Frame& shot, const Grade& grade,
                                                              const Engine::CubeLibrary& library,
                                                              const CancellationToken& cancel) {
    check(cancel);
    const std::lock_guard lock(renderLock_);
    // Tested again because the token may have been cancelled while this caller waited for the
    // lock.
    check(cancel);
    if (!(previous_ == shot.url && image_ && original_)) {
        Source source = load_(shot, kPreviewLongEdge, shot.position.value_or(0), cancel);
        check(cancel);
        std::optional<pixel::Bitmap> before = develop_(source.image, shot.grade, library, source.frames, source.time);
        if (!before) throw Problem("Could not render the starting grade.");
        // The cache is written only once both the load and the before image have succeeded, so a
        // throw above leaves the previous shot's entry whole.
        image_ = std::move(source);
        original_ = std::move(*before);
        previous_ = shot.url;
    }
    std::optional<pixel::Bitmap> after = develop_(image_->image, grade, library, image_->frames, image_->time);
    if (!after) throw Problem("Could not render this preview.");
    // The before bitmap is copied because the cache keeps it for the next call; the after bitmap
    // is not kept, so it can be moved out.
    return {*original_, std::move(*after)};
}

std::optional<pixel::Bitmap> ShootRenderer::thumbnail(const Frame& shot, const std::optional<pixel::Image>& preview,
                                                      double previewTime, const Grade& grade,
                                                      const Engine::CubeLibrary& library,
                                                      const CancellationToken& cancel) {
    check(cancel);
    pixel::Image picture;
    double time = previewTime;
    if (preview) {
        picture = *preview;
    } else {
        Source source = load_(shot, kTileLongEdge, shot.position.value_or(0), cancel);
        picture = std::move(source.image);
        time = source.time;
    }
    check(cancel);
    // Tiles are developed with no neighbour frames, even when the source loaded above brought
    // some.
    return develop_(picture, grade, library, {}, time);
}

}  // namespace kelmo::shoot
