#include "app/LastLightPainting.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/BoatShape.h"
#include "app/LakeMask.h"
#include "platform/pixel/Bitmap.h"
#include "platform/stills/StillEncoder.h"

namespace kelmo {

namespace {

// Everything below is plain arithmetic on doubles with a fixed order of operations,
// so that the same program gives the same pixels on every run.

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

constexpr double kWidth = kPaintingWidth, kHeight = kPaintingHeight;
constexpr double kHorizon = 560;                // the far shore's waterline
constexpr double kSunX = 1420, kSunY = 532;     // the low sun, right of the boat
constexpr double kBoatWater = 652;              // where the hull meets its reflection

std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
double lattice(std::int32_t x, std::int32_t y, std::uint32_t seed) { return hash(x, y, seed) / 4294967295.0; }

// Value noise in 0 … 1 with smooth interpolation.
double noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = std::int32_t(fx), iy = std::int32_t(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double fbm(double x, double y, int octaves, std::uint32_t seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise(x, y, seed + std::uint32_t(i)) * amplitude;
        total += amplitude;
        x = x * 2.03 + 17.1;
        y = y * 2.03 + 5.3;
        amplitude *= 0.5;
    }
    return sum / total;
}

// The evening sky over the lake: deep blue above, violet, salmon and amber at the
// horizon, the sun's glow, and thin clouds lit from below.
Rgb sky(double x, double y) {
    const double t = clamp01(y / kHorizon);
    const Rgb top{0.055, 0.095, 0.215}, violet{0.27, 0.24, 0.41}, salmon{0.86, 0.50, 0.40},
        amber{1.0, 0.74, 0.44};
    Rgb c = t < 0.5 ? mix(top, violet, smoothstep(0, 0.5, t))
            : t < 0.8 ? mix(violet, salmon, smoothstep(0.5, 0.8, t))
                      : mix(salmon, amber, smoothstep(0.8, 1, t));
    const double dx = (x - kSunX) / 1.0, dy = (y - kSunY) * 1.8;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double glow = 0.55 * std::exp(-d / 230) + 0.5 * std::exp(-d / 55);
    c = c + Rgb{1.0, 0.62, 0.34} * glow;
    if (d < 19) c = mix(c, Rgb{1.0, 0.96, 0.84}, smoothstep(19, 16, d));

    // Clouds: stretched bands, densest in the middle of the sky.
    const double band = smoothstep(120, 260, y) * smoothstep(520, 380, y);
    if (band > 0) {
        const double n = fbm(x / 430, y / 38, 5, 11);
        const double density = smoothstep(0.5, 0.72, n) * band;
        const double lit = smoothstep(200, 520, y);
        const double sunSide = std::exp(-std::fabs(x - kSunX) / 520);
        const Rgb shade{0.22, 0.17, 0.30};
        const Rgb rim = mix(Rgb{0.95, 0.52, 0.46}, Rgb{1.0, 0.78, 0.52}, sunSide);
        c = mix(c, mix(shade, rim, 0.25 + 0.7 * lit * (0.4 + 0.6 * sunSide)), density * 0.85);
    }
    return c;
}

// The far hills: their height above the waterline at x.
double farHills(double x) {
    const double left = 64 * std::exp(-std::pow((x - 380) / 330, 2));
    const double right = 30 * std::exp(-std::pow((x - 1600) / 260, 2));
    return 9 + left + right + 20 * fbm(x / 240, 0.5, 4, 23);
}
// The nearer ridge on the left: its height above the waterline at x.
double nearRidge(double x) {
    return std::max(0.0, 46 * smoothstep(760, 120, x) + 16 * (fbm(x / 110, 3.5, 4, 31) - 0.5)) - 4;
}

// What the eye sees above the water at (x, y): the ridge, the hills or the sky.
Rgb land(double x, double y) {
    const Rgb haze = sky(x, kHorizon - 2);
    if (y > kHorizon - nearRidge(x)) return mix(Rgb{0.07, 0.06, 0.12}, haze, 0.16);
    if (y > kHorizon - farHills(x)) {
        const double up = (kHorizon - y) / 80;
        return mix(Rgb{0.19, 0.15, 0.27}, haze, 0.42 + 0.2 * up);
    }
    return sky(x, y);
}

// The lake below the waterline: the mirrored scene broken by ripples, darker and
// bluer towards the viewer, with the sun's glitter.
Rgb water(double x, double y) {
    const double depth = y - kHorizon;          // pixels below the waterline
    const double near = clamp01(depth / (kHeight - kHorizon));
    const double scale = 1 + depth * 0.06;      // ripples grow towards the viewer
    const double ripple = fbm(x / (55 * scale), depth / (2.2 + depth * 0.05), 3, 41);
    const double wobble = (ripple - 0.5) * (3 + depth * 0.09);
    const double mirrored = kHorizon - depth * 0.92 - 1;
    Rgb c = land(x + wobble * 2.2, std::max(0.0, mirrored + wobble));
    const Rgb deep{0.025, 0.07, 0.15};
    c = mix(c * Rgb{0.78, 0.82, 0.92}, deep, 0.18 + 0.55 * near);
    // Light and dark streaks of the small waves.
    const double streak = fbm(x / (120 * scale), depth / (1.1 + depth * 0.025), 3, 53);
    c = c * (0.86 + 0.3 * streak);
    // The glitter path under the sun.
    const double width = 12 + depth * 0.5;
    const double path = std::exp(-std::pow((x - kSunX) / width, 2));
    const double sparkle =
        smoothstep(0.6, 0.88, noise(x / (3 + depth * 0.045), depth / (0.7 + depth * 0.006), 67));
    c = c + Rgb{1.0, 0.74, 0.45} * (path * (0.28 + 0.9 * sparkle) * (1 - 0.55 * near));
    return c;
}

// The boat's coverage at painting resolution: R = hull, mast and rigging, G = sail.
struct BoatCoverage {
    QImage hull, sail;
    double at(const QImage& image, int x, int y) const {
        const int u = x - int(kBoatRegion.x()), v = y - int(kBoatRegion.y());
        if (u < 0 || v < 0 || u >= image.width() || v >= image.height()) return 0;
        return image.constScanLine(v)[u] / 255.0;
    }
};

BoatCoverage boatCoverage() { return {drawBoat(BoatPart::hull, 1), drawBoat(BoatPart::sail, 1)}; }

// The boat over the scene, and its broken reflection below the hull.
Rgb withBoat(Rgb c, int x, int y, const BoatCoverage& boat) {
    const Rgb hull{0.045, 0.035, 0.055};
    const double sailLight = 0.72 + 0.28 * clamp01((x - 1182) / 97.0);
    const Rgb sail = Rgb{1.0, 0.86, 0.70} * sailLight;
    if (y < kBoatWater + 1) {
        c = mix(c, sail, boat.at(boat.sail, x, y) * 0.96);
        c = mix(c, hull, boat.at(boat.hull, x, y));
        return c;
    }
    const double depth = y - kBoatWater;
    const double shift = 1.6 * std::sin(depth * 0.9 + x * 0.05) + 0.8 * std::sin(depth * 2.3);
    const int mx = int(std::lround(x + shift));
    const int my = int(std::lround(kBoatWater - depth * 1.05));
    const double fade = std::exp(-depth / 70) * (0.55 + 0.45 * noise(x / 3.0, depth / 1.4, 79));
    c = mix(c, sail * Rgb{0.62, 0.52, 0.46}, boat.at(boat.sail, mx, my) * 0.55 * fade);
    c = mix(c, hull, boat.at(boat.hull, mx, my) * 0.8 * fade);
    return c;
}

std::uint8_t toByte(double v, int x, int y) {
    // A faint ordered dither keeps the sky's long gradients free of bands.
    const double dither = (lattice(x, y, 97) - 0.5) / 255.0;
    return std::uint8_t(std::lround(clamp01(v + dither) * 255));
}

}  // namespace

QImage paintLastLight() {
    QImage image(kPaintingWidth, kPaintingHeight, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    const BoatCoverage boat = boatCoverage();
    for (int y = 0; y < kPaintingHeight; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kPaintingWidth; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            Rgb c = py < kHorizon ? land(px, py) : water(px, py);
            if (x >= kBoatRegion.left() && x < kBoatRegion.right() && y >= kBoatRegion.top() && y < 760)
                c = withBoat(c, x, y, boat);
            row[4 * x] = toByte(c.r, x, y);
            row[4 * x + 1] = toByte(c.g, x + 1, y);
            row[4 * x + 2] = toByte(c.b, x + 2, y);
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

std::vector<std::uint8_t> encodeLastLight(const QImage& painting) {
    if (painting.isNull() || painting.format() != QImage::Format_RGBA8888) return {};
    pixel::Bitmap bitmap(painting.width(), painting.height(), pixel::PixelFormat::RGBA8);
    for (int y = 0; y < painting.height(); ++y)
        std::copy_n(reinterpret_cast<const std::byte*>(painting.constScanLine(y)), painting.width() * 4,
                    bitmap.row<std::byte>(y));
    StillEncoding encoding;
    encoding.type = StillFileType::webp;
    encoding.quality = 90;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), std::fclose);
    if (!file || !encodeStill(bitmap, encoding, fileno(file.get()))) return {};
    std::vector<std::uint8_t> bytes;
    std::rewind(file.get());
    std::uint8_t buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get())) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

}  // namespace kelmo
