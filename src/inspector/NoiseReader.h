#pragma once
// The Denoise sheet's renderer: keeps the shot's source decoded at full size for the
// life of the sheet and renders a patch of the developed picture twice, without noise
// reduction and with the patch's amounts. The unfiltered patch is kept by its
// rectangle, so changing only the amounts renders one patch, not two; and what the
// steps before the noise filter make of the patch and the filter's reach is kept too,
// so that patch then runs only the filter and the steps after it. Calls run one at
// a time on the sheet's serial queue, never on the main thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/sources/Source.h"
#include "inspector/DetailPatch.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "projects/GradeSnapshot.h"

namespace kelmo {

inline constexpr const char* kNoSourcePixels = "No source pixels.";
inline constexpr const char* kTemporalUnavailable = "Kelmo’s temporal filter could not load.";
inline constexpr const char* kMissingPreview = "Missing preview.";
inline constexpr const char* kDetailRenderFailed = "Couldn’t render the detail preview.";

// One render: the patch it was made for, both images (RGBA8 sRGB, top row first), the
// developed picture's size after crop and straighten, and the neighbour frames held.
struct DetailPair {
    DetailPatch patch;
    pixel::Bitmap unfiltered;
    pixel::Bitmap denoised;  // the unfiltered image itself when both amounts are 0
    pixel::Size fullSize;
    int neighbourCount = 0;
};

// What a load gives: the source and, for a picture still being decoded while it is
// drawn, the wait for the end of its decode, which throws Problem when the pixels
// turned out broken.
struct LoadedSource {
    LoadedSource(Source loaded, std::function<void()> finish = {})
        : source(std::move(loaded)), finished(std::move(finish)) {}
    Source source;
    std::function<void()> finished;
};

class NoiseReader {
public:
    // Decodes a frame at a long edge (0: full size) and position. By default a still
    // is decoded from the top on a thread of its own while the first patch is drawn
    // (Engine::loadExportSource), so a patch in the middle renders while the rows
    // below it are still decoding; clips and RAW files load by Engine::loadSource. A
    // test or benchmark may hand in its own.
    using Loader =
        std::function<LoadedSource(const Frame&, double longEdge, double position, const CancellationToken&)>;
    // Whether the temporal kernel can run (TemporalStream::kernelAvailable).
    using KernelCheck = std::function<bool()>;

    NoiseReader();
    explicit NoiseReader(Loader loader, KernelCheck kernel = {});

    // The pair for the patch. Throws Problem with the sentence to show (or the load's
    // own, also when a still's decode turns out broken once the pair is drawn: the
    // source is then dropped), or Cancelled when `cancel` fires before the load, after
    // it or after the unfiltered patch.
    DetailPair render(const GradeSnapshot& snapshot, const DetailPatch& patch,
                      const CancellationToken& cancel = CancellationToken::none());
    // The rectangle (bottom-left origin, picture pixels) of the source developed with
    // `grade`, as RGBA8 sRGB. Throws Problem kDetailRenderFailed when nothing renders.
    static pixel::Bitmap renderPatch(const Grade& grade, const Source& source, const GradeSnapshot& snapshot,
                                     const pixel::Rect& rect);

    // The grade both patches start from: the shot's without reduction and temporal amount.
    static Grade baseGrade(const Grade& grade);
    // The base grade with the patch's amounts, as they would be stored.
    static Grade denoisedGrade(const Grade& base, const DetailPatch& patch);

    bool holdsSource() const { return full_.has_value(); }
    // Whether the pixels of the steps before the noise filter are kept for amount changes.
    bool keepsFilterInput() const { return filterInput_ != nullptr; }
    std::size_t loadCount() const { return loads_.load(); }
    std::size_t patchRenders() const { return renders_.load(); }

private:
    // The steps before the spatial noise filter and their pixels over the patch and the
    // filter's reach: they do not depend on the amounts.
    struct FilterInput;
    // The denoised patch: the kept filter input, or made anew, then the filter and the
    // steps after it; the whole develop when the steps after it move pixels.
    pixel::Bitmap renderDenoised(const Grade& grade, const GradeSnapshot& snapshot, const pixel::Rect& rect);

    Loader loader_;
    KernelCheck kernel_;
    std::optional<Source> full_;
    std::function<void()> decodeFinished_;  // until the first pair is done
    std::optional<std::pair<pixel::Rect, pixel::Bitmap>> unfiltered_;
    std::shared_ptr<const FilterInput> filterInput_;
    std::atomic<std::size_t> loads_{0}, renders_{0};
};

}  // namespace kelmo
