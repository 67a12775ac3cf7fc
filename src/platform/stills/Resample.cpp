/*
 * Works out the size a picture shrinks to and averages its pixels down to that size. shrinkTo
 * bounds the request, allocates the result and picks the sample type, then shrink does the
 * averaging, four channels at a time. The weights of both axes are computed once up front and only
 * read by the pool's threads. Each band writes its own output rows, so the bands need no lock.
 */
#include "platform/stills/Resample.h"

#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kelmo {

PixelSize fitLongEdge(int width, int height, double longEdge) {
    // Returning here keeps the division below away from a longer side of 0; a negative side comes
    // back as 0.
    if (width <= 0 || height <= 0) return {std::max(width, 0), std::max(height, 0)};
    const double longer = std::max(width, height);
    double scale = longEdge > 0 ? longEdge / longer : 1.0;
    if (!(scale < 1.0)) return {width, height};
    // Fitting 4000 x 3 to 1000 gives a scale of 0.25 and so 1000 x 1: the short side, 0.75, floors
    // to 0 and is lifted to 1.
    const int w = std::max(1, static_cast<int>(std::floor(width * scale)));
    const int h = std::max(1, static_cast<int>(std::floor(height * scale)));
    return {std::min(w, width), std::min(h, height)};
}

namespace {

// For each output index, the source indices it covers and how much each counts:
// output pixel i averages the source interval [i * step, (i + 1) * step).
struct Footprints {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> offset;  // into weights
    std::vector<float> weights;
};

// Needs a target of at least 1. With source 5 and target 2 the step is 2.5: output 0 covers pixels
// 0 to 2 with overlaps 1, 1 and 0.5, stored as 0.4, 0.4 and 0.2, and output 1 covers pixels 2 to 4
// with 0.2, 0.4 and 0.4. Pixel 2 is shared between them.
Footprints footprints(int source, int target) {
    Footprints f;
    f.first.resize(target);
    f.count.resize(target);
    f.offset.resize(target);
    const double step = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double a = i * step;
        // Rounding in the product could carry the last interval just past the source, hence the
        // bound here and on hi.
        const double b = std::min<double>(source, (i + 1) * step);
        const int lo = static_cast<int>(std::floor(a));
        const int hi = std::min(source, static_cast<int>(std::ceil(b)));
        f.first[i] = lo;
        f.count[i] = std::max(1, hi - lo);
        f.offset[i] = static_cast<int>(f.weights.size());
        double total = 0;
        const std::size_t start = f.weights.size();
        for (int s = lo; s < lo + f.count[i]; ++s) {
            const double overlap = std::min<double>(b, s + 1) - std::max<double>(a, s);
            const double weight = std::max(0.0, overlap);
            f.weights.push_back(static_cast<float>(weight));
            total += weight;
        }
        // Dividing by the total makes the weights sum to 1, so an even area keeps its value;
        // without any overlap the pixels count equally.
        for (std::size_t k = start; k < f.weights.size(); ++k)
            f.weights[k] = total > 0 ? static_cast<float>(f.weights[k] / total) : 1.0f / f.count[i];
    }
    return f;
}

template <typename T>
T fromFloat(float value) {
    // Floats pass through unclamped, so values above 1 or below 0 survive.
    if constexpr (std::is_same_v<T, float>) {
        return value;
    } else {
        const float top = static_cast<float>(std::numeric_limits<T>::max());
        // Adding a half before the cast truncates rounds to nearest, so 99.6 becomes 100; the
        // clamp keeps the cast within the type's range.
        return static_cast<T>(std::clamp(value + 0.5f, 0.0f, top));
    }
}

template <typename T>
void shrink(const T* in, int inW, int inH, T* out, int outW, int outH) {
    const Footprints columns = footprints(inW, outW);
    const Footprints rows = footprints(inH, outH);
    constexpr int kBand = 8;
    // Rounded up so that a short last band is counted: 20 output rows make 3 bands, the last
    // holding rows 16 to 19.
    const int bands = (outH + kBand - 1) / kBand;
    ThreadPool::shared().parallelFor(static_cast<std::size_t>(bands), [&](std::size_t band) {
        // Rows first: a weighted sum of the source rows an output row covers, then
        // that one row averaged across.
        std::vector<float> sum(static_cast<std::size_t>(inW) * 4);
        const int y0 = static_cast<int>(band) * kBand;
        const int y1 = std::min(outH, y0 + kBand);
        for (int y = y0; y < y1; ++y) {
            // The buffer is reused for the band's next row, so the previous sums must go first.
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (int k = 0; k < rows.count[y]; ++k) {
                const float weight = rows.weights[rows.offset[y] + k];
                // Source rows are taken as tightly packed, inW * 4 samples each. The cast comes
                // first so that the product can't overflow an int.
                const T* source = in + static_cast<std::size_t>(rows.first[y] + k) * inW * 4;
                for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += weight * static_cast<float>(source[i]);
            }
            T* target = out + static_cast<std::size_t>(y) * outW * 4;
            for (int x = 0; x < outW; ++x) {
                float acc[4] = {0, 0, 0, 0};
                const float* weights = columns.weights.data() + columns.offset[x];
                const float* from = sum.data() + static_cast<std::size_t>(columns.first[x]) * 4;
                for (int k = 0; k < columns.count[x]; ++k)
                    for (int c = 0; c < 4; ++c) acc[c] += weights[k] * from[k * 4 + c];
                for (int c = 0; c < 4; ++c) target[x * 4 + c] = fromFloat<T>(acc[c]);
            }
        }
    });
}

}  // namespace

StillPixels shrinkTo(const StillPixels& pixels, int width, int height) {
    // A width of 0 or less becomes 1. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp doesn't allow.
    width = std::clamp(width, 1, std::max(1, pixels.width));
    height = std::clamp(height, 1, std::max(1, pixels.height));
    if (pixels.empty() || (width == pixels.width && height == pixels.height)) return pixels;
    StillPixels result = StillPixels::allocate(width, height, pixels.layout());
    result.icc = pixels.icc;
    result.colour = pixels.colour;
    std::visit(
        [&](const auto& in) {
            using T = typename std::decay_t<decltype(in)>::value_type;
            shrink<T>(in.data(), pixels.width, pixels.height, result.as<T>().data(), width, height);
        },
        pixels.samples);
    return result;
}

}  // namespace kelmo
