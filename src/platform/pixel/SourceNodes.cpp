#include <algorithm>
#include <cmath>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

SourceNode::SourceNode(std::shared_ptr<const void> owner, const Layout& layout)
    : Node(IRect{0, 0, layout.width, layout.height}, !hasAlpha(layout.format)), owner_(std::move(owner)),
      layout_(layout) {}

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

NodePtr SourceNode::encodedIn(const TransferCurve& curve, const PixelOpPtr&) const {
    if (!layout_.lut || curve.isLinear() || !(layout_.decoded == curve)) return nullptr;
    Layout codes = layout_;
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

KELMO_PIXEL_KERNEL void gradientRun(double x, double dy, double cx, double r0, double r1, const float* c0,
                                    const float* c1, int n, float* __restrict r, float* __restrict g,
                                    float* __restrict b, float* __restrict a) {
    // Distances from pixel centres; t runs 0 at r0 to 1 at r1 (a step where they meet).
    const double span = r1 - r0;
    const float dr = c1[0] - c0[0], dg = c1[1] - c0[1], db = c1[2] - c0[2], da = c1[3] - c0[3];
    for (int i = 0; i < n; ++i) {
        const double dx = x + i + 0.5 - cx;
        const double d = std::sqrt(dx * dx + dy * dy);
        double t = span != 0 ? (d - r0) / span : (d < r0 ? 0.0 : 1.0);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float f = static_cast<float>(t);
        r[i] = c0[0] + dr * f;
        g[i] = c0[1] + dg * f;
        b[i] = c0[2] + db * f;
        a[i] = c0[3] + da * f;
    }
}

}  // namespace

void RadialGradientNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    gradientRun(x, y + 0.5 - cy_, cx_, r0_, r1_, c0_.data(), c1_.data(), n, o.r, o.g, o.b, o.a);
}

}  // namespace kelmo::pixel::detail
