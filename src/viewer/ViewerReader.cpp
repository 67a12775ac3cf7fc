/*
 * Renders one region of the developed picture at full resolution. detail checks the request
 * against its snapshot, reuses the cached source or has reload decode a new one, develops it, maps
 * the region into the picture and crops. full_ and key_ are set and cleared together without a
 * lock, so calls must not overlap.
 */
#include "viewer/ViewerReader.h"

#include <cmath>

#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "engine/develop/FramingApply.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"

namespace kelmo {

ViewerDetailID ViewerDetailID::make(const ViewerSnapshot& s, bool comparing) {
    return {s.image, s.frame.url, s.frame.position.value_or(0), s.time, s.frame.trim, s.frame.grade,
            s.libraryRevision, comparing};
}

// Decides whether the cached source can serve a request, so a change of grade alone develops again
// without decoding.
bool ViewerDetailID::sameDecode(const ViewerDetailID& o) const {
    return source.isSameRecipe(o.source) && url == o.url && position == o.position && time == o.time &&
           trim == o.trim;
}

bool ViewerDetailID::operator==(const ViewerDetailID& o) const {
    return sameDecode(o) && grade == o.grade && libraryRevision == o.libraryRevision && comparing == o.comparing;
}

ViewRect viewerRegionInPicture(const ViewRect& region, ViewSize p, ViewSize e) {
    // Scales by the ratio of the two sizes and flips y by measuring from the region's bottom edge.
    // With p 1000 × 800 and e 2000 × 1600, region (100, 200, 300, 100) becomes (200, 1000, 600,
    // 200). Both sides of p must be above 0, which detail checks first.
    const ViewRect mapped{region.minX() * e.width / p.width, (p.height - region.maxY()) * e.height / p.height,
                          region.width * e.width / p.width, region.height * e.height / p.height};
    return mapped.integral();
}

ViewerReader::ViewerReader()
    : ViewerReader([](const Frame& f, double edge, double position, const CancellationToken& cancel) {
          return Engine::loadSource(f, edge, position, cancel);
      }) {}

ViewerReader::ViewerReader(Loader loader) : loader_(std::move(loader)) {}

void ViewerReader::empty() {
    full_.reset();
    key_.reset();
}

void ViewerReader::reload(const ViewerRequest& request, const ViewerSnapshot& snapshot,
                          const CancellationToken& cancel) {
    // The old picture goes before the new one is decoded: a large source held twice
    // would double the reader's memory for the length of the decode.
    empty();
    Source loaded = loader_(snapshot.frame, 0, request.id.position, cancel);
    if (isClipFile(snapshot.frame.url.path())) {
        const double rate = loaded.frameRate;
        // Half a frame either way: 0.02 s at 25 frames per second, or 1/60 s when the rate is
        // unusable. The negated test below also rejects a time that is NaN, and throwing there
        // leaves the reader empty, so a wrong frame is never cached.
        const double tolerance = rate > 0 && std::isfinite(rate) ? 0.5 / rate : 1.0 / 60;
        if (!(std::abs(loaded.time - request.id.time) < tolerance)) throw Problem(kPausedFrameMessage);
    }
    full_ = std::move(loaded);
    key_ = request.id;
}

ViewerTile ViewerReader::detail(const ViewerRequest& request, const ViewerSnapshot& snapshot,
                                const CancellationToken& cancel) {
    // A request made for an older state is dropped before any decoding.
    if (!(ViewerDetailID::make(snapshot, request.id.comparing) == request.id)) throw Cancelled{};
    const Grade& grade = request.id.grade;
    const bool wantsNeighbours = grade.temporalAmount.value_or(0) > 0 && isClipFile(snapshot.frame.url.path());
    // A source cached without temporal data is decoded again once the grade asks for it on a clip,
    // even though the decode identity still matches.
    const bool serves = key_ && key_->sameDecode(request.id) && (!wantsNeighbours || (full_ && full_->temporal));
    if (!serves) reload(request, snapshot, cancel);
    throwIfCancelled(cancel);
    if (!full_) throw Problem(kOriginalUnavailableMessage);

    const pixel::Image developed =
        Engine::develop(full_->image, grade, snapshot.library, full_->frames, std::nullopt, full_->time);
    ++renders_;
    const ViewSize p = request.pixelSize;
    if (request.region.isEmpty() || !(p.width > 0) || !(p.height > 0)) throw Problem(kNoDetailMessage);
    const pixel::Rect extent = developed.extent();
    const ViewRect rect = viewerRegionInPicture(request.region, p, {extent.width, extent.height});

    ViewerTile tile{request, crop(developed, rect, cancel), std::nullopt};
    if (request.id.comparing) {
        // The ungraded picture gets the same crop because rect was measured in the developed,
        // already framed picture.
        const pixel::Image framed = grade.crop ? applyFraming(full_->image, *grade.crop) : full_->image;
        tile.before = crop(framed, rect, cancel);
    }
    return tile;
}

pixel::Bitmap ViewerReader::crop(const pixel::Image& image, const ViewRect& rect, const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    const pixel::Rect extent = image.extent();
    // Moves rect to the extent's origin: with an extent starting at (50, 20), a rect at (10, 10)
    // starts at (60, 30). The intersection then trims what outward rounding pushed past the edge.
    const pixel::Rect wanted{rect.x + extent.x, rect.y + extent.y, rect.width, rect.height};
    const pixel::Rect cut = wanted.intersection(extent);
    if (cut.isEmpty()) throw Problem(kFullResolutionMessage);
    pixel::Bitmap bitmap = pixel::RenderContext::shared().render(image.cropped(cut), cut, pixel::PixelFormat::RGBA8,
                                                                 pixel::ColorSpace::sRGB(), cancel);
    if (bitmap.empty()) throw Problem(kFullResolutionMessage);
    return bitmap;
}

}  // namespace kelmo
