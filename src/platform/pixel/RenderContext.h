#pragma once
// Renders pictures into memory on the shared thread pool. The context splits the
// requested rectangle into work items: full-width strips when the whole recipe can
// stream row by row (a source and colour steps, crops, blends of such), square tiles
// otherwise; every item runs the recipe for its own pixels, so nothing full-frame is
// kept between steps. Within an item, a stage that several consumers read is computed
// once and the filters' tiles are kept for the steps above them (see Schedule.h).
// Safe to use from any number of threads at once.
#include <cstddef>
#include <functional>

#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

namespace kelmo {
class ThreadPool;
}

namespace kelmo::pixel {

class RenderContext {
public:
    explicit RenderContext(ThreadPool& pool);
    // The program's one context, on ThreadPool::shared() (working space: extended
    // linear sRGB; nothing kept from one render to the next).
    static RenderContext& shared();

    // Renders `bounds` of `image` (edges rounded to whole pixels) into `data`: the
    // first row is the top of `bounds`, rows `rowBytes` apart. Output is premultiplied
    // RGBA (RGBA8, RGBA16, RGBAh or RGBAf), encoded in `space` (its primaries and
    // curve); integer formats clamp to 0..1. Pixels outside the image's extent are
    // written as transparent black. Blocks until done. Once `cancel` is cancelled the
    // strips or tiles under way finish, the others never start, and the call throws
    // Cancelled, the output holding only part of the picture; a render that ran whole
    // returns.
    void render(const Image& image, const Rect& bounds, void* data, std::ptrdiff_t rowBytes, PixelFormat format,
                const ColorSpace& space, const CancellationToken& cancel = CancellationToken::none()) const;
    // The same into a new packed bitmap of the rounded bounds' size.
    Bitmap render(const Image& image, const Rect& bounds, PixelFormat format, const ColorSpace& space,
                  const CancellationToken& cancel = CancellationToken::none()) const;

    // What renderBands hands over: rows firstRow to firstRow + rows of the bounds (from
    // the top), rows `rowBytes` apart.
    using BandSink = std::function<void(int firstRow, int rows, const std::byte* pixels, std::ptrdiff_t rowBytes)>;
    // Renders `bounds` as render does, `rowsPerBand` rows at a time from the top, each
    // band into a buffer of the thread that draws it, and hands the band to `take`
    // while it is still in the cache: for a consumer that reads the rendered pixels
    // once (a conversion into an encoder's picture), without a whole picture between
    // them. Bands run in parallel, so `take` must be safe to call from many threads at
    // once; its pixels are valid only during the call. Blocks until every band is taken.
    // Once `cancel` is cancelled, bands not yet begun are never drawn and the call
    // throws Cancelled.
    void renderBands(const Image& image, const Rect& bounds, PixelFormat format, const ColorSpace& space,
                     int rowsPerBand, const BandSink& take,
                     const CancellationToken& cancel = CancellationToken::none()) const;

private:
    ThreadPool& pool_;
};

}  // namespace kelmo::pixel
