#include "platform/media/YCbCrConversion.h"

#include "platform/dispatch/ThreadPool.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

constexpr float kKr = 0.2126f, kKb = 0.0722f, kKg = 1 - kKr - kKb;
constexpr float kCbScale = 1 / (2 * (1 - kKb));
constexpr float kCrScale = 1 / (2 * (1 - kKr));

struct Scale {
    float unit;     // 2^(bits − 8)
    float maxCode;  // 2^bits − 1
};

inline float clampCode(float v, float maxCode) { return std::min(std::max(v, 0.0f), maxCode); }

// Y′ of one row: 16 + 219·Y′ in 8-bit units, scaled to the depth.
template <typename Sample>
void lumaRow(const std::uint16_t* in, Sample* out, int width, Scale s) {
    const float k = 1.0f / 65535.0f;
    const float yScale = 219.0f * s.unit * k, yOffset = 16.0f * s.unit + 0.5f;
    for (int x = 0; x < width; ++x) {
        const float r = in[4 * x], g = in[4 * x + 1], b = in[4 * x + 2];
        const float y = (kKr * r + kKg * g + kKb * b) * yScale + yOffset;
        out[x] = Sample(clampCode(y, s.maxCode + 0.49f));
    }
}

// Cb and Cr of one pair of rows (the second may be the first again at an odd bottom).
template <typename Sample>
void chromaRow(const std::uint16_t* top, const std::uint16_t* bottom, Sample* cb, Sample* cr, int width, Scale s) {
    const float k = 1.0f / (65535.0f * 4.0f);
    const float cScale = 224.0f * s.unit, cOffset = 128.0f * s.unit + 0.5f;
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const int i = 8 * x;
        const float r = (float(top[i]) + top[i + 4] + bottom[i] + bottom[i + 4]) * k;
        const float g = (float(top[i + 1]) + top[i + 5] + bottom[i + 1] + bottom[i + 5]) * k;
        const float b = (float(top[i + 2]) + top[i + 6] + bottom[i + 2] + bottom[i + 6]) * k;
        const float y = kKr * r + kKg * g + kKb * b;
        cb[x] = Sample(clampCode((b - y) * kCbScale * cScale + cOffset, s.maxCode + 0.49f));
        cr[x] = Sample(clampCode((r - y) * kCrScale * cScale + cOffset, s.maxCode + 0.49f));
    }
    if (width % 2) {
        const int i = 4 * (width - 1);
        const float k2 = 1.0f / (65535.0f * 2.0f);
        const float r = (float(top[i]) + bottom[i]) * k2, g = (float(top[i + 1]) + bottom[i + 1]) * k2,
                    b = (float(top[i + 2]) + bottom[i + 2]) * k2;
        const float y = kKr * r + kKg * g + kKb * b;
        cb[pairs] = Sample(clampCode((b - y) * kCbScale * cScale + cOffset, s.maxCode + 0.49f));
        cr[pairs] = Sample(clampCode((r - y) * kCrScale * cScale + cOffset, s.maxCode + 0.49f));
    }
}

template <typename Sample>
void convertRows(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, VideoPicture& picture, Scale s) {
    const int width = picture.width(), height = picture.height();
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(rgba) + y * rowBytes);
    };
    const int chromaRows = (height + 1) / 2;
    constexpr int kRowsPerTask = 16;  // chroma rows: 32 picture rows
    const std::size_t tasks = std::size_t((chromaRows + kRowsPerTask - 1) / kRowsPerTask);
    ThreadPool::shared().parallelFor(tasks, [&](std::size_t task) {
        const int first = int(task) * kRowsPerTask, last = std::min(chromaRows, first + kRowsPerTask);
        for (int c = first; c < last; ++c) {
            const int y0 = 2 * c, y1 = std::min(2 * c + 1, height - 1);
            for (int y = y0; y <= y1; ++y)
                lumaRow(row(y), reinterpret_cast<Sample*>(picture.plane(0) + y * picture.bytesPerRow(0)), width, s);
            chromaRow(row(y0), row(y1), reinterpret_cast<Sample*>(picture.plane(1) + c * picture.bytesPerRow(1)),
                      reinterpret_cast<Sample*>(picture.plane(2) + c * picture.bytesPerRow(2)), width, s);
        }
    });
}

}  // namespace

void convertToYCbCr(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, VideoPicture& picture) {
    const int bits = picture.bitDepth();
    const Scale s{std::ldexp(1.0f, bits - 8), std::ldexp(1.0f, bits) - 1};
    if (bits > 8)
        convertRows<std::uint16_t>(rgba, rowBytes, picture, s);
    else
        convertRows<std::uint8_t>(rgba, rowBytes, picture, s);
}

void ycbcrCodes(double r, double g, double b, int bits, int codes[3]) {
    const double unit = std::ldexp(1.0, bits - 8), maxCode = std::ldexp(1.0, bits) - 1;
    const double y = kKr * r + kKg * g + kKb * b;
    const double cb = (b - y) * kCbScale, cr = (r - y) * kCrScale;
    const auto code = [&](double v) { return int(std::clamp(std::floor(v + 0.5), 0.0, maxCode)); };
    codes[0] = code((16 + 219 * y) * unit);
    codes[1] = code((128 + 224 * cb) * unit);
    codes[2] = code((128 + 224 * cr) * unit);
}

}  // namespace kelmo
