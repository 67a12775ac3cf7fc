#include "framing/MaskTrackerProxy.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>

namespace kelmo::MaskTracker {

namespace {

constexpr int kLongSide = 576;
constexpr int kMinPlane = 48;
constexpr int kMinProxy = 32;

// Fills the proxy from rows of samples read through `sample(row, column)`.
template <typename Sample>
void reduce(const ProxyGeometry& g, int W, int H, const std::uint8_t* base, std::ptrdiff_t bytesPerRow,
            Sample sample, std::uint8_t* out) {
    std::vector<int> columns(static_cast<std::size_t>(g.width));
    for (int j = 0; j < g.width; ++j)
        columns[j] = std::min(static_cast<int>((4LL * j + 1) * W / (4LL * g.width)), W - 1 - g.dx);
    for (int i = 0; i < g.height; ++i) {
        const int r = std::min(static_cast<int>((4LL * i + 1) * H / (4LL * g.height)), H - 1 - g.dy);
        const std::uint8_t* top = base + r * bytesPerRow;
        const std::uint8_t* bottom = base + (r + g.dy) * bytesPerRow;
        std::uint8_t* row = out + static_cast<std::ptrdiff_t>(i) * g.width;
        for (int j = 0; j < g.width; ++j) {
            const int c = columns[j];
            const unsigned sum = sample(top, c) + sample(top, c + g.dx) + sample(bottom, c) + sample(bottom, c + g.dx);
            row[j] = static_cast<std::uint8_t>((sum + 2) >> 2);
        }
    }
}

}  // namespace

ProxyGeometry proxyGeometry(int W, int H) {
    if (W < kMinPlane || H < kMinPlane) throw Problem("This clip is too small to track.");
    const double s = std::min(static_cast<double>(kLongSide) / std::max(W, H), 1.0);
    ProxyGeometry g;
    g.width = static_cast<int>(std::round(W * s));
    g.height = static_cast<int>(std::round(H * s));
    if (std::min(g.width, g.height) < kMinProxy) throw Problem("This clip is too narrow to track.");
    g.dx = W / (2 * g.width);
    g.dy = H / (2 * g.height);
    return g;
}

Proxy lumaProxy(const FrameLuma& luma, double time) {
    if (!luma.data) throw Problem("This clip is too small to track.");
    const ProxyGeometry g = proxyGeometry(luma.width, luma.height);
    Proxy proxy;
    proxy.time = time;
    proxy.width = g.width;
    proxy.height = g.height;
    proxy.luma.resize(static_cast<std::size_t>(g.width) * g.height);
    if (luma.bytesPerSample == 1 && luma.step == 1 && luma.shift == 0)
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow,
               [](const std::uint8_t* row, int x) -> unsigned { return row[x]; }, proxy.luma.data());
    else if (luma.bytesPerSample == 2 && luma.step == 2 && !luma.bigEndian)
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow,
               [shift = luma.shift](const std::uint8_t* row, int x) -> unsigned {
                   const unsigned word = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
                   return (word >> shift) & 0xFF;
               },
               proxy.luma.data());
    else
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow,
               [&luma](const std::uint8_t* row, int x) -> unsigned { return luma.at(row, x); }, proxy.luma.data());
    return proxy;
}

Proxy lumaProxy(const DecodedFrame& frame, double time) {
    const std::optional<FrameLuma> luma = frameLuma(frame);
    if (!luma) throw Problem("Cannot read the brightness channel of this clip.");
    return lumaProxy(*luma, time);
}

}  // namespace kelmo::MaskTracker
