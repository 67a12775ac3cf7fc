#pragma once
// Clips and proxies for the tracker's tests: a smooth texture with no repeat at
// patch scale, and a textured disc that moves along a known path over a flat grey
// background.
#include "framing/MaskTrackerProxy.h"
#include "records/LocalMask.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"

#include <cmath>
#include <functional>
#include <string>

namespace kelmo::test {

// Grey level 0..1 of a smooth, irregular texture at (x, y), features a few pixels wide.
inline double texture(double x, double y) {
    const double v = std::sin(0.37 * x + 1.3 * std::sin(0.05 * y)) * std::cos(0.29 * y - 0.9 * std::sin(0.07 * x)) +
                     0.6 * std::sin(0.11 * x + 0.17 * y + 2.0) * std::cos(0.13 * x - 0.21 * y);
    return 0.5 + 0.28 * v;
}

// A proxy painted by `level` (0..1 mapped to 0..255).
inline MaskTracker::Proxy paintedProxy(int width, int height, double time, const std::function<double(double, double)>& level) {
    MaskTracker::Proxy p;
    p.time = time;
    p.width = width;
    p.height = height;
    p.luma.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.luma[y * width + x] =
                static_cast<std::uint8_t>(std::lround(255 * std::clamp(level(x, y), 0.0, 1.0)));
    return p;
}

// A proxy of the texture, shifted by (shiftX, shiftY) and scaled about its centre.
inline MaskTracker::Proxy textured(double time, double shiftX = 0, double shiftY = 0, double scale = 1, int W = 576,
                                   int H = 324) {
    return paintedProxy(W, H, time, [&](double x, double y) {
        return texture((x - shiftX - W / 2.0) / scale + W / 2.0, (y - shiftY - H / 2.0) / scale + H / 2.0);
    });
}

// A mask whose centre sits on proxy pixel (x, y).
inline LocalMask maskOn(double x, double y, double radius, int W = 576, int H = 324) {
    LocalMask m;
    m.centerX = (x + 0.5) / W;
    m.centerY = (y + 0.5) / H;
    m.radius = radius;
    return m;
}

// Where the disc is and how big, per frame.
struct DiscPath {
    std::function<double(int)> x;
    std::function<double(int)> y;
    std::function<double(int)> scale = [](int) { return 1.0; };
    double radius = 36;  // disc radius in pixels at scale 1
    // Frames from which a flat box covers the disc (none when negative), and before
    // which it does (none when 0 or less).
    int coveredFrom = -1;
    int coveredBefore = 0;
};

// A 320 × 240 clip (1:1 with its proxies) of a textured disc on the path.
inline ClipOptions discClip(const DiscPath& path, int frames, int rate = 30) {
    ClipOptions o;
    o.codec = ClipCodec::h264;
    o.width = 320;
    o.height = 240;
    o.frames = frames;
    o.rateNum = rate;
    o.gop = 15;
    o.paint = [path](int i, int x, int y) {
        const double s = path.scale(i);
        const double dx = (x - path.x(i)) / s, dy = (y - path.y(i)) / s;
        const bool covered = (path.coveredFrom >= 0 && i >= path.coveredFrom) || i < path.coveredBefore;
        if (covered && std::abs(x - path.x(i)) < path.radius * s * 1.6 &&
            std::abs(y - path.y(i)) < path.radius * s * 1.6)
            return 0.3;
        if (dx * dx + dy * dy > path.radius * path.radius) return 0.5;
        return texture(dx * 1.4 + 40, dy * 1.4 + 40);
    };
    return o;
}

}  // namespace kelmo::test
