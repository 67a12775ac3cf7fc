#include <cmath>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

SourceNode::SourceNode(std::shared_ptr<const void> owner, const Layout& layout)
    : Node(IRect{0, 0, layout.width, layout.height}, !hasAlpha(layout.format)), owner_(std::move(owner)),
      layout_(layout) {}

void SourceNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    const Layout& l = layout_;
    const std::byte* row = l.pixels + l.rowBytes * std::ptrdiff_t(l.height - 1 - y) +
                           std::ptrdiff_t(bytesPerPixel(l.format)) * x;
    const auto count = std::size_t(n);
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

void RadialGradientNode::fetchRowInside(int x, int y, int n, const Planes& o) const {
    // Distances from pixel centres; t runs 0 at r0 to 1 at r1 (a step where they meet).
    const double dy = y + 0.5 - cy_;
    const double span = r1_ - r0_;
    for (int i = 0; i < n; ++i) {
        const double dx = x + i + 0.5 - cx_;
        const double d = std::sqrt(dx * dx + dy * dy);
        double t = span != 0 ? (d - r0_) / span : (d < r0_ ? 0.0 : 1.0);
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const float f = static_cast<float>(t);
        o.r[i] = c0_[0] + (c1_[0] - c0_[0]) * f;
        o.g[i] = c0_[1] + (c1_[1] - c0_[1]) * f;
        o.b[i] = c0_[2] + (c1_[2] - c0_[2]) * f;
        o.a[i] = c0_[3] + (c1_[3] - c0_[3]) * f;
    }
}

}  // namespace kelmo::pixel::detail
