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
#include <string>
#include <unordered_map>

namespace kelmo {

namespace {

constexpr std::size_t kRowsPerTask = 16;
constexpr std::size_t kCachedTransforms = 32;

float srgbToLinear(float v) {
    // Mirrored below zero, as extended sRGB is.
    const float a = std::fabs(v);
    const float linear = a <= 0.04045f ? a / 12.92f : std::pow((a + 0.055f) / 1.055f, 2.4f);
    return v < 0 ? -linear : linear;
}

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
    const std::size_t bands = (rows + kRowsPerTask - 1) / kRowsPerTask;
    ThreadPool::shared().parallelFor(bands, [&](std::size_t band) {
        const std::size_t first = band * kRowsPerTask;
        body(first, std::min(kRowsPerTask, rows - first));
    });
}

void convertAsSrgb(const StillPixels& in, float* out) {
    const std::size_t rowSamples = static_cast<std::size_t>(in.width) * 4;
    std::visit(
        [&](const auto& samples) {
            using T = typename std::decay_t<decltype(samples)>::value_type;
            forRowBands(in.height, [&](std::size_t first, std::size_t count) {
                const T* from = samples.data() + first * rowSamples;
                float* to = out + first * rowSamples;
                const std::size_t n = count * rowSamples;
                if constexpr (std::is_same_v<T, float>) {
                    for (std::size_t i = 0; i < n; i += 4) {
                        for (int c = 0; c < 3; ++c) to[i + c] = srgbToLinear(from[i + c]);
                        to[i + 3] = from[i + 3];
                    }
                } else {
                    constexpr std::size_t levels = std::size_t{std::numeric_limits<T>::max()} + 1;
                    const auto& table = srgbTable<levels>();
                    constexpr float scale = 1.0f / static_cast<float>(levels - 1);
                    for (std::size_t i = 0; i < n; i += 4) {
                        for (int c = 0; c < 3; ++c) to[i + c] = table[from[i + c]];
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
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    cmsHTRANSFORM handle() const { return handle_; }

private:
    cmsHTRANSFORM handle_;
};

cmsUInt32Number inputFormat(PixelLayout layout, bool grey) {
    const cmsUInt32Number bytes = layout == PixelLayout::rgba8 ? 1 : layout == PixelLayout::rgba16 ? 2 : 4;
    const cmsUInt32Number floating = layout == PixelLayout::rgbaFloat ? 1 : 0;
    // A grey profile reads the first of the four samples and steps over the rest.
    return grey ? (FLOAT_SH(floating) | COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | EXTRA_SH(3) | BYTES_SH(bytes))
                : (FLOAT_SH(floating) | COLORSPACE_SH(PT_RGB) | CHANNELS_SH(3) | EXTRA_SH(1) | BYTES_SH(bytes));
}

std::shared_ptr<const Transform> buildTransform(const std::vector<std::uint8_t>& icc, PixelLayout layout) {
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
    if (!source) return nullptr;
    const cmsColorSpaceSignature space = cmsGetColorSpace(source);
    if (space != cmsSigRgbData && space != cmsSigGrayData) {
        cmsCloseProfile(source);
        return nullptr;
    }
    static const std::vector<std::uint8_t> linearBytes = standardProfile(StandardProfile::linearSRGB);
    cmsHPROFILE target = cmsOpenProfileFromMem(linearBytes.data(), static_cast<cmsUInt32Number>(linearBytes.size()));
    cmsHTRANSFORM handle = nullptr;
    if (target) {
        // No cache (shared across threads) and no clipping of negative values.
        handle = cmsCreateTransform(source, inputFormat(layout, space == cmsSigGrayData), target, TYPE_RGBA_FLT,
                                    INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
        cmsCloseProfile(target);
    }
    cmsCloseProfile(source);
    return handle ? std::make_shared<const Transform>(handle) : nullptr;
}

// Transforms by profile bytes and input layout, failures included, so a broken
// profile is only tried once.
std::shared_ptr<const Transform> transformFor(const std::vector<std::uint8_t>& icc, PixelLayout layout) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Transform>> cache;
    std::string key(1, static_cast<char>('0' + static_cast<int>(layout)));
    key.append(icc.begin(), icc.end());
    std::lock_guard lock(mutex);
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    if (cache.size() >= kCachedTransforms) cache.clear();
    auto transform = buildTransform(icc, layout);
    cache.emplace(std::move(key), transform);
    return transform;
}

void convertWith(const Transform& transform, const StillPixels& in, float* out) {
    const std::size_t rowSamples = static_cast<std::size_t>(in.width) * 4;
    const std::size_t rowBytes = in.rowBytes();
    const auto* base = static_cast<const std::uint8_t*>(in.data());
    forRowBands(in.height, [&](std::size_t first, std::size_t count) {
        cmsDoTransform(transform.handle(), base + first * rowBytes, out + first * rowSamples,
                       static_cast<cmsUInt32Number>(count * in.width));
    });
    // The transform leaves the extra channel alone; alpha is a plain fraction.
    std::visit(
        [&](const auto& samples) {
            using T = typename std::decay_t<decltype(samples)>::value_type;
            float scale = 1.0f;
            if constexpr (!std::is_same_v<T, float>) scale = 1.0f / static_cast<float>(std::numeric_limits<T>::max());
            forRowBands(in.height, [&](std::size_t first, std::size_t count) {
                const std::size_t end = (first + count) * rowSamples;
                for (std::size_t i = first * rowSamples + 3; i < end; i += 4)
                    out[i] = static_cast<float>(samples[i]) * scale;
            });
        },
        in.samples);
}

}  // namespace

StillPixels toWorkingSpace(const StillPixels& pixels) {
    if (pixels.colour == StillColour::extendedLinearSRGB) return pixels;
    StillPixels result = StillPixels::allocate(pixels.width, pixels.height, PixelLayout::rgbaFloat);
    result.colour = StillColour::extendedLinearSRGB;
    if (pixels.empty()) return result;
    float* out = result.as<float>().data();
    const auto transform = pixels.icc.empty() ? nullptr : transformFor(pixels.icc, pixels.layout());
    if (transform)
        convertWith(*transform, pixels, out);
    else
        convertAsSrgb(pixels, out);
    return result;
}

}  // namespace kelmo
