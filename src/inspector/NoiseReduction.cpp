#include "inspector/NoiseReduction.h"

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/Node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelmo {

namespace {

using pixel::detail::IRect;
using pixel::detail::Node;
using pixel::detail::Planes;
using pixel::detail::Scratch;
using pixel::detail::Tile;

constexpr double kYr = 0.2126, kYg = 0.7152, kYb = 0.0722;

// Pixels already rendered into a buffer, served as a picture of the buffer's extent.
class BufferNode final : public Node {
public:
    explicit BufferNode(const Tile& pixels) : Node(pixels.rect, false), pixels_(pixels) {}
    bool rowCapable() const override { return true; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        pixel::kernels::deinterleave(pixels_.at(x, y), std::size_t(n), out.r, out.g, out.b, out.a);
    }
    void renderInside(const Tile& tile) const override {
        const std::size_t bytes = sizeof(float) * 4 * std::size_t(tile.rect.width());
        for (int y = tile.rect.y0; y < tile.rect.y1; ++y) std::memcpy(tile.at(tile.rect.x0, y), pixels_.at(tile.rect.x0, y), bytes);
    }

private:
    Tile pixels_;
};

// `image` rendered once over `rect` into `storage`, as a picture of that extent.
// The picture reads `storage`, so it must not outlive it.
pixel::Image materialized(const pixel::Image& image, const IRect& rect, const Scratch& storage) {
    const Tile tile = storage.tile(rect);
    image.node()->render(tile);
    return pixel::Image(std::make_shared<BufferNode>(tile), image.colorSpace());
}

// Reach of the engine's filters beyond the pixels they write: ⌈3σ⌉ for the blur,
// 2 for the 5 × 5 smoothing.
int blurReach(double sigma) { return std::max(1, int(std::ceil(3 * sigma))); }
constexpr int kSmoothingReach = 2;

}  // namespace

std::optional<DenoisePlan> denoisePlan(double reduction, double retainedDetail) {
    if (!std::isfinite(reduction) || !(reduction > 0)) return std::nullopt;
    DenoisePlan p;
    const double n = std::min(reduction / 100, 1.0);
    const double d = std::isfinite(retainedDetail) ? std::clamp(retainedDetail / 100, 0.0, 1.0) : 0.5;
    p.strength = n;
    p.detail = d;
    if (n > 0.42) p.medianAmount = (1.2 - 0.55 * d) * (n - 0.42) / 0.42;
    p.noiseLevel = (1.4 - 0.9 * d) * (0.085 * n * n + 0.008);
    if (n > 0.68) {
        p.secondLevel = 0.6 * p.noiseLevel;
        p.secondAmount = (1 - 0.74 * d) * (n - 0.68) / 0.32;
    }
    p.chromaShare = std::min((1.45 - 0.35 * d) * n, 0.96);
    p.chromaRadius = std::max(n - 0.65, 0.0) * 16 + (5.5 - 2 * d) * n + 0.8;
    p.finalAmount = std::min(1.55 * n, 1.0);
    return p;
}

pixel::Image dissolveImage(const pixel::Image& from, const pixel::Image& to, double amount) {
    if (amount <= 0) return from;
    if (amount >= 1) return to;
    return from.dissolved(to, amount);
}

pixel::Image mixWithLuma(const pixel::Image& image, double s, double a) {
    return image.applying(pixel::ops::colorMatrix({s + kYr * a, kYg * a, kYb * a, 0},
                                                  {kYr * a, s + kYg * a, kYb * a, 0},
                                                  {kYr * a, kYg * a, s + kYb * a, 0}));
}

namespace {

// The stages after the first smoothing pass. The smoothed picture feeds both the
// chroma blur and the luma part, and the first pass feeds both the second pass and
// its mix; as one graph each shared stage would be computed again for every
// consumer. This node renders each shared stage once per tile, over the tile grown
// by what the later filters reach, and runs the rest from those buffers.
class DenoiseStagesNode final : public Node {
public:
    DenoiseStagesNode(const pixel::Image& input, const pixel::Image& prepared, const pixel::Image& first,
                      const DenoisePlan& plan, const IRect& extent)
        : Node(extent, input.node()->opaque()), input_(input), prepared_(prepared), first_(first), plan_(plan),
          inside_(extent.toRect()) {}

    void renderInside(const Tile& tile) const override {
        const IRect smoothedRect = tile.rect.outset(blurReach(plan_.chromaRadius), blurReach(plan_.chromaRadius));
        const IRect firstRect = plan_.secondLevel ? smoothedRect.outset(kSmoothingReach, kSmoothingReach) : smoothedRect;
        Scratch firstStore(4 * std::size_t(firstRect.area()));
        const pixel::Image first = materialized(first_, firstRect, firstStore);
        pixel::Image smoothed = first;
        Scratch smoothedStore(plan_.secondLevel ? 4 * std::size_t(smoothedRect.area()) : 16);
        if (plan_.secondLevel) {
            const pixel::Image second = first.noiseReduced(*plan_.secondLevel, 0);
            smoothed = materialized(dissolveImage(first, second, *plan_.secondAmount), smoothedRect, smoothedStore);
        }
        // C keeps the luma of the smoothed picture; its chroma is (1 − F) of the smoothed
        // picture's plus F of the blurred copy's.
        const double F = plan_.chromaShare;
        const pixel::Image lumaPart = mixWithLuma(smoothed, 1 - F, F);
        const pixel::Image chromaPart = mixWithLuma(smoothed.blurred(plan_.chromaRadius), F, -F);
        const pixel::Image combined = lumaPart.blended(pixel::BlendMode::add, chromaPart);
        const pixel::Image mixed = dissolveImage(prepared_, combined, plan_.finalAmount);
        // The sum doubled alpha: set it to 1 again, then take the input's alpha back
        // (nothing to take back from an opaque input).
        const pixel::Image solid = mixed.settingAlphaOne(inside_);
        const pixel::Image restored =
            opaque() ? solid : solid.blendedWithAlphaMask(pixel::Image::clear(), input_);
        restored.node()->render(tile);
    }

private:
    pixel::Image input_, prepared_, first_;
    DenoisePlan plan_;
    pixel::Rect inside_;
};

}  // namespace

pixel::Image spatialDenoise(const pixel::Image& image, double reduction, double retainedDetail) {
    const pixel::Rect extent = image.extent();
    const auto plan = denoisePlan(reduction, retainedDetail);
    if (!plan || extent.isEmpty() || extent.isInfinite()) return image;

    // Opaque and clamped, so the neighbourhood filters see the edge pixels repeated
    // instead of a transparent border.
    const pixel::Image prepared = image.unpremultiplyingAlpha().settingAlphaOne(extent).clampedToExtent();
    const pixel::Image base = plan->medianAmount ? dissolveImage(prepared, prepared.median(), *plan->medianAmount)
                                                 : prepared;
    const pixel::Image first = base.noiseReduced(plan->noiseLevel, 0);
    return pixel::Image(
        std::make_shared<DenoiseStagesNode>(image, prepared, first, *plan, IRect::rounded(extent)),
        image.colorSpace());
}

}  // namespace kelmo
