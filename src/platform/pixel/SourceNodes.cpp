/*
 * Produces the pixels at the leaves of a recipe: read from picture memory, asked from a callback,
 * or computed as a constant or a radial gradient. A consumer asks for n pixels of row y from x on,
 * and each fetchRowInside writes them as separate colour and alpha planes. Rows count upwards here
 * but run from the top in memory and in the callback, so both are flipped on the way.
 */
#include <algorithm>
#include <cmath>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

SourceNode::SourceNode(std::shared_ptr<const void> owner, const Layout& layout)
    : Node(IRect{0, 0, layout.width, layout.height}, !hasAlpha(layout.format)), owner_(std::move(owner)),
      layout_(layout) {}

// Passes readAhead the memory of the run that runAhead() places relative to this one, cut to the
// picture, or an empty range when none of it lies inside. With width 100, x = 90, dx = 0 and n =
// 20, only pixels 90 to 99 are passed.
void SourceNode::aheadOf(int x, int y) const {
    const RunAhead& next = runAhead();
    if (next.n <= 0) return kernels::readAhead(nullptr, 0);
    const Layout& l = layout_;
    const int ny = y + next.dy, x0 = std::max(0, x + next.dx), x1 = std::min(l.width, x + next.dx + next.n);
    if (ny < 0 || ny >= l.height || x1 <= x0) return kernels::readAhead(nullptr, 0);
    const std::size_t pixelBytes = bytesPerPixel(l.format);
    kernels::readAhead(l.pixels + l.rowBytes * std::ptrdiff_t(l.height - 1 - ny) + std::ptrdiff_t(pixelBytes) * x0,
                       pixelBytes * std::size_t(x1 - x0));
}

void SourceNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    const Layout& l = layout_;
    const std::byte* row = l.pixels + l.rowBytes * std::ptrdiff_t(l.height - 1 - y) +
                           std::ptrdiff_t(bytesPerPixel(l.format)) * x;
    const auto count = std::size_t(n);
    aheadOf(x, y);
    // Formats without alpha pass false for premultiplication whatever the layout says; the half
    // and float formats pass no table, so l.lut has no effect on them.
    switch (l.format) {
    case PixelFormat::RGBA8:
        return kernels::load8(reinterpret_cast<const std::uint8_t*>(row), count, 4, 0, l.lut, l.premultiplyAtLoad,
                              o.r, o.g, o.b, o.a);
    case PixelFormat::BGRA8:
        return kernels::load8(reinterpret_cast<const std::uint8_t*>(row), count, 4, 1, l.lut, l.premultiplyAtLoad,
                              o.r, o.g, o.b, o.a);
    case PixelFormat::RGB8:
        return kernels::load8(reinterpret_cast<const std::uint8_t*>(row), count, 3, 0, l.lut, false, o.r, o.g, o.b,
                              o.a);
    case PixelFormat::RGBA16:
        return kernels::load16(reinterpret_cast<const std::uint16_t*>(row), count, 4, l.lut, l.premultiplyAtLoad,
                               o.r, o.g, o.b, o.a);
    case PixelFormat::RGB16:
        return kernels::load16(reinterpret_cast<const std::uint16_t*>(row), count, 3, l.lut, false, o.r, o.g, o.b,
                               o.a);
    case PixelFormat::RGBAh:
        return kernels::loadHalf(reinterpret_cast<const std::uint16_t*>(row), count, l.premultiplyAtLoad, o.r, o.g,
                                 o.b, o.a);
    case PixelFormat::RGBAf:
        return kernels::loadFloat(reinterpret_cast<const float*>(row), count, 4, l.premultiplyAtLoad, o.r, o.g, o.b,
                                  o.a);
    case PixelFormat::RGBf:
        return kernels::loadFloat(reinterpret_cast<const float*>(row), count, 3, false, o.r, o.g, o.b, o.a);
    }
}

// Decoding by the table and encoding again in the same curve would cancel out, so this gives a
// node that reads the stored codes instead. Null means no such shortcut: there is no table, the
// curve is linear, or the pixels are decoded by another curve. The new node shares owner_ and so
// keeps the pixel memory held.
NodePtr SourceNode::encodedIn(const TransferCurve& curve, const PixelOpPtr&) const {
    if (!layout_.lut || curve.isLinear() || !(layout_.decoded == curve)) return nullptr;
    Layout codes = layout_;
    // The table has to match the sample width: RGB8 and RGBA8 take 3 and 4 bytes a pixel and get 8
    // bits, RGB16 and RGBA16 take 6 and 8 and get 16.
    codes.lut = codeTable(TransferCurve{}, bytesPerPixel(codes.format) >= 6 ? 16 : 8);
    codes.decoded = TransferCurve{};
    return std::make_shared<SourceNode>(owner_, codes);
}

RowSourceNode::RowSourceNode(int width, int height, std::function<void(int, int, int, float*, float*, float*)> fill)
    : Node(IRect{0, 0, width, height}, false), height_(height), fill_(std::move(fill)) {}

void RowSourceNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    // The picture's rows run from the top, the engine's from the bottom.
    fill_(x, height_ - 1 - y, n, o.r, o.g, o.b);
    std::fill_n(o.a, n, 1.0f);
}

ConstantNode::ConstantNode(const std::array<float, 4>& c) : Node(IRect::infinite(), c[3] == 1), c_(c) {}

void ConstantNode::fetchRowInside(int, int, int n, const Planes& o) const {
    for (int i = 0; i < n; ++i) {
        o.r[i] = c_[0];
        o.g[i] = c_[1];
        o.b[i] = c_[2];
        o.a[i] = c_[3];
    }
}

RadialGradientNode::RadialGradientNode(double cx, double cy, double r0, double r1, const std::array<float, 4>& c0,
                                       const std::array<float, 4>& c1)
    : Node(IRect::infinite(), c0[3] == 1 && c1[3] == 1), cx_(cx), cy_(cy), r0_(r0), r1_(r1), c0_(c0), c1_(c1) {}

namespace {

// Where a run of pixels lies on the ramp: t runs 0 at r0 to 1 at r1 (a step where
// they meet), measured from pixel centres. The run's offset and the row's dy² are
// worked out in double once; each pixel then needs a float square root. In the ramp
// the distance is at most r1, so its float error stays near 1e-7·r1 and t's near
// 1e-7·r1/(r1 − r0).
struct Ramp {
    // step guards the divisions when r0 equals r1, and must stay declared ahead of scale and
    // offset, since members are initialised in declaration order. For r0 = 10 and r1 = 30, scale
    // is 0.05 and offset −0.5, so a distance of 20 gives t = 0.5.
    Ramp(double x, double dy, double cx, double r0, double r1)
        : dx0(static_cast<float>(x + 0.5 - cx)), dy2(static_cast<float>(dy * dy)), step(r1 == r0),
          edge(static_cast<float>(r0 * r0 - dy * dy)), scale(step ? 0.0f : static_cast<float>(1 / (r1 - r0))),
          offset(step ? 0.0f : static_cast<float>(-r0 / (r1 - r0))) {}
    float dx0, dy2;
    bool step;
    // edge is r0² less dy². It is negative on a row that misses the circle, where no dx² lies
    // below it and the whole run gets t = 1.
    float edge, scale, offset;
};

// Calls put(i, t) for each pixel; the step and the ramp as separate loops, so that
// each vectorises.
template <class Put>
__attribute__((always_inline)) inline void eachOnRamp(const Ramp& ramp, int n, Put put) {
    const float dx0 = ramp.dx0, dy2 = ramp.dy2, edge = ramp.edge, scale = ramp.scale, offset = ramp.offset;
    if (ramp.step) {
        for (int i = 0; i < n; ++i) {
            const float dx = dx0 + float(i);
            // Comparing squares spares the root: with r0 = 5 and dy = 3, edge is 16, so dx = 3.5
            // gives 0 and dx = 4, on the circle itself, gives 1.
            put(i, dx * dx < edge ? 0.0f : 1.0f);
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        const float dx = dx0 + float(i);
        const float t = std::sqrt(dx * dx + dy2) * scale + offset;
        // Clamps to 0..1; in this form a NaN also ends as 0.
        put(i, t > 0 ? (t < 1 ? t : 1.0f) : 0.0f);
    }
}

KELMO_PIXEL_KERNEL void gradientRun(const Ramp& ramp, const float* c0, const float* c1, int n,
                                    float* __restrict r, float* __restrict g, float* __restrict b,
                                    float* __restrict a) {
    const float r0 = c0[0], g0 = c0[1], b0 = c0[2], a0 = c0[3];
    const float dr = c1[0] - r0, dg = c1[1] - g0, db = c1[2] - b0, da = c1[3] - a0;
    eachOnRamp(ramp, n, [=](int i, float t) {
        r[i] = r0 + dr * t;
        g[i] = g0 + dg * t;
        b[i] = b0 + db * t;
        a[i] = a0 + da * t;
    });
}

KELMO_PIXEL_KERNEL void luminanceRun(const Ramp& ramp, float l0, float dl, int n, float* __restrict w) {
    eachOnRamp(ramp, n, [=](int i, float t) {
        const float v = l0 + dl * t;
        w[i] = v > 0 ? (v < 1 ? v : 1.0f) : 0.0f;
    });
}

}  // namespace

void RadialGradientNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    gradientRun(Ramp(x, y + 0.5 - cy_, cx_, r0_, r1_), c0_.data(), c1_.data(), n, o.r, o.g, o.b, o.a);
}

// The weighted sum of a linear blend equals the blend of the weighted sums, so luminance is worked
// out only at the two ends and run along the ramp: ends of 0.2 and 0.8 give 0.5 at t = 0.5. Alpha
// takes no part, and luminanceRun clamps the result.
void RadialGradientNode::luminanceRow(int x, int y, int n, const std::array<float, 3>& weights, float* out) const {
    auto luminance = [&](const std::array<float, 4>& c) {
        return weights[0] * c[0] + weights[1] * c[1] + weights[2] * c[2];
    };
    const float l0 = luminance(c0_);
    luminanceRun(Ramp(x, y + 0.5 - cy_, cx_, r0_, r1_), l0, luminance(c1_) - l0, n, out);
}

}  // namespace kelmo::pixel::detail
