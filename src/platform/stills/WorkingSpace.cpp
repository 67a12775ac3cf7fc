/*
 * Brings decoded pixels into linear float RGBA by one of three routes: curve tables with a matrix,
 * an lcms2 transform, or the plain sRGB curve. toWorkingSpace allocates the result and asks
 * conversionFor for a conversion, which is looked up by profile bytes and layout under a mutex and
 * built by buildConversion when absent. A null conversion means the pixels are read as sRGB. The
 * three routes write separate bands of rows in parallel through forRowBands, so the tables,
 * matrices and transforms they share must stay unchanged once built.
 */
#include "platform/stills/WorkingSpace.h"

#include "platform/dispatch/ThreadPool.h"
#include "platform/stills/StandardProfiles.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelmo {

namespace {

constexpr std::size_t kRowsPerTask = 16;
// Counts failed profiles too, since they take a cache entry like the others.
constexpr std::size_t kCachedTransforms = 32;

float srgbToLinear(float v) {
    // Mirrored below zero, as extended sRGB is.
    const float a = std::fabs(v);
    // An input of 0.5 gives (0.555 / 1.055)^2.4, about 0.214, and -0.5 gives -0.214. Inputs above
    // 1 follow the same power curve and are not clipped.
    const float linear = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
    return v < 0 ? -linear : linear;
}

// One table exists per N and holds an entry for each integer sample value. It is built on the
// first call, which may come from a pool thread; the static's initialisation makes other threads
// wait until it is complete.
template <std::size_t N>
const std::array<float, N>& srgbTable() {
    static const std::array<float, N> table = [] {
        std::array<float, N> t{};
        for (std::size_t i = 0; i < N; ++i) t[i] = srgbToLinear(static_cast<float>(i) / static_cast<float>(N - 1));
        return t;
    }();
    return table;
}

// Runs body(firstRow, rowCount) over bands of rows on the shared pool.
template <typename Body>
void forRowBands(int height, const Body& body) {
    const std::size_t rows = static_cast<std::size_t>(height);
    // Rounds up so that a short last band is counted: 40 rows give (40 + 15) / 16 = 3 bands, of
    // 16, 16 and 8 rows.
    const std::size_t bands = (rows + kRowsPerTask - 1) / kRowsPerTask;
    // The lambda refers to locals of this call, so this relies on parallelFor returning only after
    // the last band has run.
    ThreadPool::shared().parallelFor(bands, [&](std::size_t band) {
        const std::size_t first = band * kRowsPerTask;
        body(first, std::min(kRowsPerTask, rows - first));
    });
}

void convertAsSrgb(const StillPixels& in, float* out) {
    // Widened before the multiplication, so the product is not computed in int.
    const std::size_t rowSamples = static_cast<std::size_t>(in.width) * 4;
    std::visit(
        [&](const auto& samples) {
            using T = typename std::decay_t<decltype(samples)>::value_type;
            forRowBands(in.height, [&](std::size_t first, std::size_t count) {
                const T* from = samples.data() + first * rowSamples;
                float* to = out + first * rowSamples;
                const std::size_t n = count * rowSamples;
                // Float samples cannot index a table and may lie outside 0...1, so each goes
                // through the curve itself; alpha is copied as it is.
                if constexpr (std::is_same_v<T, float>) {
                    for (std::size_t i = 0; i < n; i += 4) {
                        for (int c = 0; c < 3; ++c) to[i + c] = srgbToLinear(from[i + c]);
                        to[i + 3] = from[i + 3];
                    }
                } else {
                    // Widened before adding one, giving 256 or 65536 levels. With an entry for
                    // each value of T, a sample used as an index stays inside the table.
                    constexpr std::size_t levels = std::size_t{std::numeric_limits<T>::max()} + 1;
                    const auto& table = srgbTable<levels>();
                    constexpr float scale = 1.0f / static_cast<float>(levels - 1);
                    for (std::size_t i = 0; i < n; i += 4) {
                        for (int c = 0; c < 3; ++c) to[i + c] = table[from[i + c]];
                        // Alpha is coverage and not light, so it skips the curve: an 8-bit 128
                        // becomes 128 / 255, about 0.502.
                        to[i + 3] = static_cast<float>(from[i + 3]) * scale;
                    }
                }
            });
        },
        in.samples);
}

// One lcms2 transform into linear sRGB, shared by every thread that converts with
// it: without its one-pixel cache a transform holds no state while it runs.
class Transform {
public:
    explicit Transform(cmsHTRANSFORM handle) : handle_(handle) {}
    ~Transform() { cmsDeleteTransform(handle_); }
    // The destructor frees the handle, so a copy would free it a second time.
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM handle() const { return handle_; }

private:
    cmsHTRANSFORM handle_;
};

// The quick form of a matrix-and-curves profile for 8- and 16-bit samples: a table
// per channel for its curve, then one 3 x 3 matrix into linear sRGB. It is used only
// when it agrees with lcms2's own transform of the same profile.
struct MatrixShaper {
    std::array<std::vector<float>, 3> curves;
    std::array<float, 9> matrix{};
};

// A conversion that buildConversion returns holds one of the two. convertWith relies on this:
// without a matrixShaper it uses the transform unchecked.
struct Conversion {
    std::unique_ptr<Transform> transform;
    std::optional<MatrixShaper> matrixShaper;
};

// Both forms add up to four samples a pixel, so lcms2 steps through the buffer at its real stride:
// rgba16 with an RGB profile is 3 + 1 samples of 2 bytes, 8 bytes a pixel.
cmsUInt32Number inputFormat(PixelLayout layout, bool grey) {
    const cmsUInt32Number bytes = layout == PixelLayout::rgba8 ? 1 : layout == PixelLayout::rgba16 ? 2 : 4;
    const cmsUInt32Number floating = layout == PixelLayout::rgbaFloat ? 1 : 0;
    // A grey profile reads the first of the four samples and steps over the rest.
    return grey ? (FLOAT_SH(floating) | COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(bytes))
                : (FLOAT_SH(floating) | COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | EXTRA_SH(1) | BYTES_SH(bytes));
}

// The profile bytes are made once, but each call opens a new handle, which the caller must close.
cmsHPROFILE openWorkingProfile() {
    static const std::vector<std::uint8_t> bytes = standardProfile(StandardProfile::linearSRGB);
    return cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
}

std::array<float, 3> transformOne(cmsHTRANSFORM probe, float r, float g, float b) {
    const float in[3] = {r, g, b};
    std::array<float, 3> out{};
    cmsDoTransform(probe, in, out.data(), 1);
    return out;
}

std::optional<MatrixShaper> buildMatrixShaper(cmsHPROFILE source, cmsHPROFILE target, PixelLayout layout) {
    // A float sample has no finite set of values to tabulate, so that layout is left to lcms2.
    if (layout == PixelLayout::rgbaFloat || !cmsIsMatrixShaper(source)) return std::nullopt;
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const std::size_t levels = layout == PixelLayout::rgba8 ? 256 : 65536;
    MatrixShaper shaper;
    for (int c = 0; c < 3; ++c) {
        // The curve belongs to the profile and must not be freed here; its values are copied into
        // the table.
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(source, tags[c]));
        if (!curve) return std::nullopt;
        auto& table = shaper.curves[c];
        table.resize(levels);
        for (std::size_t i = 0; i < levels; ++i)
            table[i] = cmsEvalToneCurveFloat(curve, static_cast<float>(i) / static_cast<float>(levels - 1));
        // The matrix columns are measured through the whole transform at full and zero input, so
        // the curves must run from 0 to 1. An end value of 0.9 would count twice, in the column
        // and in the table, and a non-zero start would add an offset the matrix cannot express.
        if (std::fabs(table.front()) > 1e-6f || std::fabs(table.back() - 1.0f) > 1e-4f) return std::nullopt;
    }
    // lcms2's float transform of the primaries gives the matrix's columns; the same
    // transform then checks the quick form on a grid of colours.
    cmsHTRANSFORM probe = cmsCreateTransform(source, TYPE_RGB_FLT, target, TYPE_RGB_FLT, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!probe) return std::nullopt;
    for (int c = 0; c < 3; ++c) {
        const auto column = transformOne(probe, c == 0, c == 1, c == 2);
        // The matrix is stored by rows, so the red primary fills entries 0, 3 and 6.
        for (int r = 0; r < 3; ++r) shaper.matrix[r * 3 + c] = column[r];
    }
    bool agrees = true;
    for (int i = 0; i < 125 && agrees; ++i) {
        // The base-5 digits of i choose one of five levels per channel, 5 x 5 x 5 = 125 colours.
        // For 8-bit samples i = 37 has digits 2, 2, 1 and tests levels 127, 127 and 63.
        const std::size_t idx[3] = {(i % 5) * (levels - 1) / 4, ((i / 5) % 5) * (levels - 1) / 4, (i / 25) * (levels - 1) / 4};
        const float scale = 1.0f / static_cast<float>(levels - 1);
        const auto exact = transformOne(probe, idx[0] * scale, idx[1] * scale, idx[2] * scale);
        for (int r = 0; r < 3; ++r) {
            float quick = 0;
            for (int c = 0; c < 3; ++c) quick += shaper.matrix[r * 3 + c] * shaper.curves[c][idx[c]];
            if (std::fabs(quick - exact[r]) > 1e-3f) agrees = false;
        }
    }
    cmsDeleteTransform(probe);
    if (!agrees) return std::nullopt;
    return shaper;
}

std::shared_ptr<const Conversion> buildConversion(const std::vector<std::uint8_t>& icc, PixelLayout layout) {
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!source) return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    // Other colour spaces, CMYK for example, leave the target null, so no conversion is built and
    // the caller falls back to sRGB.
    cmsHPROFILE target = space == cmsSigRgbData || space == cmsSigGrayData ? openWorkingProfile() : nullptr;
    auto conversion = std::make_shared<Conversion>();
    if (target) {
        if (space == cmsSigRgbData) conversion->matrixShaper = buildMatrixShaper(source, target, layout);
        if (!conversion->matrixShaper) {
            // No cache (shared across threads) and no clipping of negative values.
            cmsHTRANSFORM handle = cmsCreateTransform(source, inputFormat(layout, space == cmsSigGrayData), target,
                                                      TYPE_RGBA_FLT, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
            if (handle) conversion->transform = std::make_unique<Transform>(handle);
        }
        // A finished transform no longer needs its profiles, so both can be closed while it lives
        // on in the cache.
        cmsCloseProfile(target);
    }
    cmsCloseProfile(source);
    if (!conversion->matrixShaper && !conversion->transform) return nullptr;
    return conversion;
}

// Conversions by profile bytes and input layout, failures included, so a broken
// profile is only tried once.
std::shared_ptr<const Conversion> conversionFor(const std::vector<std::uint8_t>& icc, PixelLayout layout) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Conversion>> cache;
    // The layout is part of the key because the tables and the lcms2 input format depend on it. It
    // takes exactly one character, so two different pairs cannot form the same key.
    std::string key(1, static_cast<char>('0' + static_cast<int>(layout)));
    key.append(icc.begin(), icc.end());
    // Held during the build as well, so two threads with the same new profile build it once; the
    // price is that other lookups wait.
    std::lock_guard lock(mutex);
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    // The whole cache is dropped rather than one entry. Conversions in use survive, because their
    // callers hold a shared_ptr.
    if (cache.size() >= kCachedTransforms) cache.clear();
    auto conversion = buildConversion(icc, layout);
    cache.emplace(std::move(key), conversion);
    return conversion;
}

// T must match the layout the shaper was built for, since samples index the curves without a
// bounds check: a 16-bit sample would run past a 256-entry table.
template <typename T>
void convertWithShaper(const MatrixShaper& shaper, const SampleBuffer<T>& samples, int width, int height, float* out) {
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 4;
    const float scale = 1.0f / static_cast<float>(std::numeric_limits<T>::max());
    const auto& m = shaper.matrix;
    const float* red = shaper.curves[0].data();
    const float* green = shaper.curves[1].data();
    const float* blue = shaper.curves[2].data();
    forRowBands(height, [&](std::size_t first, std::size_t count) {
        const T* from = samples.data() + first * rowSamples;
        float* to = out + first * rowSamples;
        const std::size_t n = count * rowSamples;
        for (std::size_t i = 0; i < n; i += 4) {
            const float r = red[from[i]], g = green[from[i + 1]], b = blue[from[i + 2]];
            // Sums are not clamped, which keeps wide-gamut colours: pure Display P3 red comes out
            // near 1.22, -0.04, -0.02.
            to[i] = m[0] * r + m[1] * g + m[2] * b;
            to[i + 1] = m[3] * r + m[4] * g + m[5] * b;
            to[i + 2] = m[6] * r + m[7] * g + m[8] * b;
            to[i + 3] = static_cast<float>(from[i + 3]) * scale;
        }
    });
}

void convertWith(const Conversion& conversion, const StillPixels& in, float* out) {
    if (conversion.matrixShaper) {
        if (in.layout() == PixelLayout::rgba8)
            convertWithShaper(*conversion.matrixShaper, in.as<std::uint8_t>(), in.width, in.height, out);
        else
            convertWithShaper(*conversion.matrixShaper, in.as<std::uint16_t>(), in.width, in.height, out);
        return;
    }
    const std::size_t rowSamples = static_cast<std::size_t>(in.width) * 4;
    const std::size_t rowBytes = in.rowBytes();
    const auto* base = static_cast<const std::uint8_t*>(in.data());
    std::visit(
        [&](const auto& samples) {
            using T = typename std::decay_t<decltype(samples)>::value_type;
            float scale = 1.0f;
            if constexpr (!std::is_same_v<T, float>) scale = 1.0f / static_cast<float>(std::numeric_limits<T>::max());
            forRowBands(in.height, [&](std::size_t first, std::size_t count) {
                // The input pointer advances in bytes and the output pointer in floats, hence the
                // two row sizes. The last argument counts pixels, not samples.
                cmsDoTransform(conversion.transform->handle(), base + first * rowBytes, out + first * rowSamples,
                               static_cast<cmsUInt32Number>(count * in.width));
                // The transform leaves the extra channel alone; alpha is a plain fraction.
                const std::size_t end = (first + count) * rowSamples;
                // Starts at the band's first alpha: with a width of 10 and first row 16 that is
                // index 16 * 40 + 3 = 643.
                for (std::size_t i = first * rowSamples + 3; i < end; i += 4) out[i] = static_cast<float>(samples[i]) * scale;
            });
        },
        in.samples);
}

}  // namespace

StillPixels toWorkingSpace(const StillPixels& pixels) {
    if (pixels.colour == StillColour::extendedLinearSRGB) return pixels;
    StillPixels result = StillPixels::allocate(pixels.width, pixels.height, PixelLayout::rgbaFloat);
    result.colour = StillColour::extendedLinearSRGB;
    // Even with nothing to convert, the result already carries the float layout and the working
    // colour.
    if (pixels.empty()) return result;
    float* out = result.as<float>().data();
    // This shared_ptr keeps the conversion alive while the bands run, even if another thread
    // empties the cache meanwhile.
    const auto conversion = pixels.icc.empty() ? nullptr : conversionFor(pixels.icc, pixels.layout());
    if (conversion)
        convertWith(*conversion, pixels, out);
    else
        convertAsSrgb(pixels, out);
    return result;
}

}  // namespace kelmo
