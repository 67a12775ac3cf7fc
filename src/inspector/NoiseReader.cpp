#include "inspector/NoiseReader.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "engine/develop/Develop.h"
#include "engine/develop/DevelopChain.h"
#include "engine/develop/NoiseReduction.h"
#include "engine/develop/TemporalFilter.h"
#include "engine/sources/SourceLoading.h"
#include "engine/develop/FramingGeometry.h"
#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"

namespace kelmo {

namespace {
bool sameRect(const pixel::Rect& a, const pixel::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool covers(const pixel::Rect& outer, const pixel::Rect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

bool isFilter(const Engine::DevelopStep& step) {
    return std::holds_alternative<Engine::steps::SpatialNoiseReduction>(step);
}

// Steps that read each pixel alone, so that the filter's pixels over the patch are
// all they read of it (a crop or a straightening reads elsewhere).
bool readsItsPixelAlone(const Engine::DevelopStep& step) {
    using namespace Engine::steps;
    return std::holds_alternative<HighlightsAndShadows>(step) || std::holds_alternative<Contrast>(step) ||
           std::holds_alternative<Saturation>(step) || std::holds_alternative<LocalMasks>(step) ||
           std::holds_alternative<Look>(step) || std::holds_alternative<FoldedConversion>(step);
}

// The rectangle (origin at the developed picture's bottom-left corner) as RGBA8 sRGB.
pixel::Bitmap cutOut(const pixel::Image& developed, const pixel::Rect& rect) {
    const pixel::Rect extent = developed.extent();
    const pixel::Rect wanted{rect.x + extent.x, rect.y + extent.y, rect.width, rect.height};
    const pixel::Rect cut = wanted.intersection(extent);
    if (cut.isEmpty()) throw Problem(kDetailRenderFailed);
    pixel::Bitmap bitmap = pixel::RenderContext::shared().render(developed.cropped(cut), cut,
                                                                 pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
    if (bitmap.empty()) throw Problem(kDetailRenderFailed);
    return bitmap;
}

// The picture's pixels over `region` (inside its extent), as a picture with the same
// extent and colour space that holds them: working-space floats, without alpha when
// every pixel there is opaque. Outside the region it repeats the region's edges, which
// no read of the region's filter ever reaches.
pixel::Image keptOver(const pixel::Image& picture, const pixel::Rect& region) {
    pixel::Bitmap rgba = pixel::RenderContext::shared().render(picture, region, pixel::PixelFormat::RGBAf,
                                                               pixel::ColorSpace::extendedLinearSRGB());
    if (rgba.empty()) throw Problem(kDetailRenderFailed);
    pixel::Bitmap rgb(rgba.width(), rgba.height(), pixel::PixelFormat::RGBf, pixel::Bitmap::Unfilled{});
    bool opaque = true;
    for (int y = 0; y < rgba.height() && opaque; ++y) {
        const float* from = rgba.row<float>(y);
        float* to = rgb.row<float>(y);
        for (int x = 0; x < rgba.width(); ++x) {
            opaque = opaque && from[4 * x + 3] == 1.0f;
            for (int c = 0; c < 3; ++c) to[3 * x + c] = from[4 * x + c];
        }
    }
    // An opaque picture keeps the filter from restoring the alpha it never changed.
    const pixel::Image kept = opaque ? pixel::Image::fromBitmap(rgb, std::nullopt)
                                     : pixel::Image::fromBitmap(rgba, std::nullopt, pixel::Alpha::premultiplied);
    return kept.translated(region.x, region.y)
        .clampedToExtent()
        .cropped(picture.extent())
        .withColorSpace(picture.colorSpace());
}

}  // namespace

struct NoiseReader::FilterInput {
    Engine::DevelopChain steps;  // the steps before the filter
    pixel::Rect region;          // where the pixels are kept, in the source's space
    pixel::Image image;          // the steps' result, held over the region
};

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
    throwIfCancelled(cancel);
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
    throwIfCancelled(cancel);

    DetailPair pair{patch, unfiltered_->second, unfiltered_->second, developed, int(full_->frames.size())};
    if (patch.reduction > 0 || patch.temporalAmount > 0) {
        ++renders_;
        pair.denoised = renderDenoised(denoisedGrade(base, patch), snapshot, rect);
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
            filterInput_.reset();
            throw;
        }
    }
    return pair;
}

pixel::Bitmap NoiseReader::renderPatch(const Grade& grade, const Source& source, const GradeSnapshot& snapshot,
                                       const pixel::Rect& rect) {
    return cutOut(Engine::develop(source.image, grade, snapshot.library, source.frames, std::nullopt, source.time),
                  rect);
}

pixel::Bitmap NoiseReader::renderDenoised(const Grade& grade, const GradeSnapshot& snapshot, const pixel::Rect& rect) {
    const Source& source = *full_;
    // The chain Engine::develop runs, split at the spatial noise filter.
    Engine::DevelopChain chain =
        Engine::developChain(grade, snapshot.library, source.frames, source.image.colorSpace(), source.time);
    Engine::dropNeutralSteps(chain);
    const auto filter = std::find_if(chain.begin(), chain.end(), isFilter);
    if (filter == chain.end() || !std::all_of(std::next(filter), chain.end(), readsItsPixelAlone))
        return renderPatch(grade, source, snapshot, rect);

    const auto& step = std::get<Engine::steps::SpatialNoiseReduction>(*filter);
    const pixel::Rect extent = source.image.extent();
    const pixel::Rect wanted{rect.x + extent.x, rect.y + extent.y, rect.width, rect.height};
    const auto around = [&](int reach) { return wanted.insetBy(-reach, -reach).intersection(extent); };
    const int reach = spatialDenoiseReach(step.reduction, step.retainedDetail);
    Engine::DevelopChain before(chain.begin(), filter);
    if (!filterInput_ || !(filterInput_->steps == before) || !covers(filterInput_->region, around(reach))) {
        // Kept over the widest reach of any amounts, so that no amount change renders it again.
        filterInput_.reset();
        const pixel::Rect region = around(std::max(reach, spatialDenoiseReach(100, 0)));
        const pixel::Image input = Engine::render(before, source.image);
        filterInput_ = std::make_shared<const FilterInput>(FilterInput{std::move(before), region, keptOver(input, region)});
    }
    return cutOut(Engine::render(Engine::DevelopChain(filter, chain.end()), filterInput_->image), rect);
}

}  // namespace kelmo
