#include "inspector/NoiseReader.h"

#include <algorithm>

#include "engine/develop/Develop.h"
#include "engine/develop/TemporalFilter.h"
#include "engine/sources/SourceLoading.h"
#include "framing/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {
bool sameRect(const pixel::Rect& a, const pixel::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

NoiseReader::NoiseReader()
    : NoiseReader([](const Frame& f, double edge, double position, const CancellationToken& cancel) -> LoadedSource {
          const std::string path = f.url.path();
          if (edge > 0 || isClipFile(path) || isRawFile(path)) return Engine::loadSource(f, edge, position, cancel);
          Engine::ExportSource still = Engine::loadExportSource(f, cancel);
          return {std::move(still.source), std::move(still.finished)};
      }) {}

NoiseReader::NoiseReader(Loader loader, KernelCheck kernel)
    : loader_(std::move(loader)), kernel_(kernel ? std::move(kernel) : KernelCheck(TemporalStream::kernelAvailable)) {}

Grade NoiseReader::baseGrade(const Grade& grade) {
    Grade base = grade;
    base.reduction.reset();
    base.temporalAmount.reset();
    return base;
}

Grade NoiseReader::denoisedGrade(const Grade& base, const DetailPatch& patch) {
    Grade grade = base;
    if (patch.reduction > 0) grade.reduction = std::min(patch.reduction, 100.0);
    else grade.reduction.reset();
    if (patch.retainedDetail == 50) grade.retainedDetail.reset();
    else grade.retainedDetail = std::clamp(patch.retainedDetail, 0.0, 100.0);
    if (patch.temporalAmount > 0) grade.temporalAmount = std::min(patch.temporalAmount, 100.0);
    else grade.temporalAmount.reset();
    return grade;
}

DetailPair NoiseReader::render(const GradeSnapshot& snapshot, const DetailPatch& patch,
                               const CancellationToken& cancel) {
    if (!full_) {
        Frame frame = snapshot.frame;
        // A clip's source comes with its neighbour frames, whatever the amounts.
        if (isClipFile(frame.url.path())) frame.grade.temporalAmount = 1;
        ++loads_;
        LoadedSource loaded = loader_(frame, 0, frame.position.value_or(0), cancel);
        full_ = std::move(loaded.source);
        decodeFinished_ = std::move(loaded.finished);
    }
    if (cancel.isCancelled()) throw Cancelled{};
    if (!full_ || full_->image.extent().isEmpty()) throw Problem(kNoSourcePixels);
    if (patch.temporalAmount > 0 && !kernel_()) throw Problem(kTemporalUnavailable);

    const Grade base = baseGrade(snapshot.frame.grade);
    const pixel::Rect extent = full_->image.extent();
    pixel::Size developed{extent.width, extent.height};
    if (base.crop) developed = cropSize(*base.crop, extent.width, extent.height);
    const pixel::Rect rect = patch.rect(developed.width, developed.height);

    if (!unfiltered_ || !sameRect(unfiltered_->first, rect)) {
        unfiltered_.reset();
        ++renders_;
        unfiltered_.emplace(rect, renderPatch(base, *full_, snapshot, rect));
    }
    if (unfiltered_->second.empty()) throw Problem(kMissingPreview);
    if (cancel.isCancelled()) throw Cancelled{};

    DetailPair pair{patch, unfiltered_->second, unfiltered_->second, developed, int(full_->frames.size())};
    if (patch.reduction > 0 || patch.temporalAmount > 0) {
        ++renders_;
        pair.denoised = renderPatch(denoisedGrade(base, patch), *full_, snapshot, rect);
    }
    if (decodeFinished_) {
        // Only the end of the decode tells whether the rows drawn were sound.
        const std::function<void()> finished = std::move(decodeFinished_);
        decodeFinished_ = nullptr;
        try {
            finished();
        } catch (...) {
            full_.reset();
            unfiltered_.reset();
            throw;
        }
    }
    return pair;
}

pixel::Bitmap NoiseReader::renderPatch(const Grade& grade, const Source& source, const GradeSnapshot& snapshot,
                                       const pixel::Rect& rect) {
    const pixel::Image developed =
        Engine::develop(source.image, grade, snapshot.library, source.frames, std::nullopt, source.time);
    const pixel::Rect extent = developed.extent();
    const pixel::Rect wanted{rect.x + extent.x, rect.y + extent.y, rect.width, rect.height};
    const pixel::Rect cut = wanted.intersection(extent);
    if (cut.isEmpty()) throw Problem(kDetailRenderFailed);
    pixel::Bitmap bitmap = pixel::RenderContext::shared().render(developed.cropped(cut), cut,
                                                                 pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
    if (bitmap.empty()) throw Problem(kDetailRenderFailed);
    return bitmap;
}

}  // namespace kelmo
