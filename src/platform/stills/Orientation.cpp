/*
 * Builds an upright copy of a picture from its EXIF orientation. applyOrientation picks the output
 * size, moves the colour data across and hands the samples to reorient in their own type. That
 * function walks the output in tiles, spread over the shared thread pool, and asks SourceOf where
 * each upright pixel lies in the stored picture. Pixels are copied whole, four samples at a time,
 * so values never change.
 */
#include "platform/stills/Orientation.h"

#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <cstring>

namespace kelmo {

namespace {

constexpr int kTile = 64;

// For each upright position (x, y), the stored position it comes from. W and H are
// the stored width and height.
struct SourceOf {
    int orientation, W, H;
    // For example, orientation 6 with W = 4 and H = 3 gives a 3 x 4 output whose (0, 0) comes from
    // stored (0, 2), the bottom left corner.
    void operator()(int x, int y, int& sx, int& sy) const {
        switch (orientation) {
            case 2: sx = W - 1 - x; sy = y; break;
            case 3: sx = W - 1 - x; sy = H - 1 - y; break;
            case 4: sx = x; sy = H - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = H - 1 - x; break;
            case 7: sx = W - 1 - y; sy = H - 1 - x; break;
            case 8: sx = W - 1 - y; sy = x; break;
            default: sx = x; sy = y; break;
        }
    }
};

template <typename T>
void reorient(const T* in, T* out, int orientation, int W, int H, int outW, int outH) {
    const SourceOf sourceOf{orientation, W, H};
    // Square tiles keep both the reads and the writes of a quarter turn in cache.
    const int tilesX = (outW + kTile - 1) / kTile;
    // Rounded up so that a partial tile counts: 130 pixels make 3 tiles, the last one 2 wide.
    const int tilesY = (outH + kTile - 1) / kTile;
    // Each task writes only output rows y0 to y1 - 1, so no two tasks touch the same sample.
    ThreadPool::shared().parallelFor(static_cast<std::size_t>(tilesY), [&](std::size_t tileRow) {
        const int y0 = static_cast<int>(tileRow) * kTile;
        const int y1 = std::min(outH, y0 + kTile);
        for (int tx = 0; tx < tilesX; ++tx) {
            const int x0 = tx * kTile;
            const int x1 = std::min(outW, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                T* row = out + static_cast<std::size_t>(y) * outW * 4;
                for (int x = x0; x < x1; ++x) {
                    int sx = 0, sy = 0;
                    sourceOf(x, y, sx, sy);
                    std::memcpy(row + static_cast<std::size_t>(x) * 4,
                                in + (static_cast<std::size_t>(sy) * W + sx) * 4, 4 * sizeof(T));
                }
            }
        }
    });
}

}  // namespace

StillPixels applyOrientation(StillPixels stored, int orientation) {
    if (orientation < 2 || orientation > 8 || stored.empty()) return stored;
    const bool turned = orientation >= 5;
    const int outW = turned ? stored.height : stored.width;
    const int outH = turned ? stored.width : stored.height;
    StillPixels upright = StillPixels::allocate(outW, outH, stored.layout());
    // Only the profile is moved out; `stored` keeps its samples and sizes, which are read below.
    upright.icc = std::move(stored.icc);
    upright.colour = stored.colour;
    std::visit(
        [&](const auto& in) {
            using T = typename std::decay_t<decltype(in)>::value_type;
            reorient<T>(in.data(), upright.as<T>().data(), orientation, stored.width, stored.height, outW, outH);
        },
        stored.samples);
    return upright;
}

}  // namespace kelmo
