// Writes the built-in "Winter" look: a bare 65-point lattice of RGBA 32-bit floats
// (red index fastest, then green, then blue; alpha 1), 4,394,000 bytes, no header.
//
//   winter-cube [output path]     (default: resources/Winter.rgba)
//
// The look works on sRGB-encoded values, as a look cube is applied in sRGB. It is a
// cool, gentle finish: blacks lifted to a soft floor, a gentle S-curve with a soft
// shoulder, shadows pushed toward cyan, highlights a touch cooler, colours slightly
// muted; skin tones (orange hues of moderate saturation) are kept a little warm and
// out of the muting. The output is deterministic: running the tool again gives the
// same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 65;

struct Rgb {
    double r, g, b;
};

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double luma(const Rgb& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

// Lifted floor and lowered ceiling around a gentle S-curve: slope 0.65 at both
// ends and 1.175 in the middle, so the curve stays monotone.
double tone(double x) {
    constexpr double kLift = 0.045;
    constexpr double kCeiling = 0.975;
    constexpr double kS = 0.35;
    const double s = x + 2 * kS * x * (1 - x) * (x - 0.5);
    return kLift + (kCeiling - kLift) * s;
}

// How much a colour reads as skin: hues near 25° (orange), moderately saturated,
// neither very dark nor blown out.
double skinWeight(const Rgb& c) {
    const double hi = std::max({c.r, c.g, c.b});
    const double lo = std::min({c.r, c.g, c.b});
    const double chroma = hi - lo;
    if (hi <= 0 || chroma <= 1e-9) return 0;
    double hue;  // degrees
    if (hi == c.r)
        hue = 60 * std::fmod((c.g - c.b) / chroma + 6, 6.0);
    else if (hi == c.g)
        hue = 60 * ((c.b - c.r) / chroma + 2);
    else
        hue = 60 * ((c.r - c.g) / chroma + 4);
    double distance = std::fabs(hue - 25);
    distance = std::min(distance, 360 - distance);
    const double saturation = chroma / hi;
    const double y = luma(c);
    return std::exp(-0.5 * (distance / 16) * (distance / 16)) * smoothstep(0.08, 0.22, saturation) *
           (1 - smoothstep(0.65, 0.9, saturation)) * smoothstep(0.12, 0.3, y) * (1 - smoothstep(0.85, 1.0, y));
}

Rgb winter(const Rgb& in) {
    const double skin = skinWeight(in);
    Rgb c{tone(in.r), tone(in.g), tone(in.b)};
    const double y = luma(c);

    // Muted colours, less so on skin.
    const double keep = 0.86 + 0.12 * skin;
    c = {y + (c.r - y) * keep, y + (c.g - y) * keep, y + (c.b - y) * keep};

    // Cyan shadows, fading out by the mid-tones.
    const double shadow = std::pow(1 - smoothstep(0.0, 0.5, y), 2);
    // Slightly cooler highlights.
    const double highlight = smoothstep(0.45, 1.0, y);
    const double cool = 1 - 0.8 * skin;
    c.r += (-0.022 * shadow - 0.008 * highlight) * cool;
    c.g += 0.010 * shadow * cool;
    c.b += (0.026 * shadow + 0.014 * highlight) * cool;

    // A little warmth on skin.
    c.r += 0.016 * skin;
    c.g += 0.004 * skin;
    c.b -= 0.012 * skin;

    return {std::clamp(c.r, 0.0, 1.0), std::clamp(c.g, 0.0, 1.0), std::clamp(c.b, 0.0, 1.0)};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : std::string(KELMO_RESOURCES) + "/Winter.rgba";

    std::vector<float> lattice;
    lattice.reserve(std::size_t(kPoints) * kPoints * kPoints * 4);
    for (int b = 0; b < kPoints; ++b)
        for (int g = 0; g < kPoints; ++g)
            for (int r = 0; r < kPoints; ++r) {
                const Rgb out = winter({r / 64.0, g / 64.0, b / 64.0});
                lattice.insert(lattice.end(), {float(out.r), float(out.g), float(out.b), 1.0f});
            }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return 1;
    }
    const std::size_t written = std::fwrite(lattice.data(), sizeof(float), lattice.size(), file);
    if (std::fclose(file) != 0 || written != lattice.size()) {
        std::fprintf(stderr, "%s: write failed\n", path.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", path.c_str(), lattice.size() * sizeof(float));
    return 0;
}
