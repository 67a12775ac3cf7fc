#pragma once
// A decoded still picture owned as one interleaved RGBA buffer, with the ICC profile
// that describes its values. Decoders hand these out; the pixel engine builds images
// from them.
#include "platform/core/LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace kelmo {

// How the samples are stored: four per pixel (red, green, blue, alpha), alpha not
// premultiplied, rows packed without padding.
enum class PixelLayout {
    rgba8,      // 0..255
    rgba16,     // 0..65535, native byte order
    rgbaFloat,  // 32-bit float, 1 is full scale; values outside 0..1 allowed
};

// What the colour values mean.
enum class StillColour {
    encoded,             // as the file holds them: described by `icc`, sRGB when it is empty
    extendedLinearSRGB,  // the working space: linear sRGB primaries, D65, not clipped
};

// A vector that leaves new samples uninitialised: a decoder writes every sample
// anyway, and a picture's pages are then first touched by the threads that fill
// them rather than zeroed up front (which alone costs as much as decoding). Large
// pictures live in huge pages (LargeBlocks.h), so filling them faults far less often.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    T* allocate(std::size_t n) {
        if (n <= kLargeBlockBytes / sizeof(T) || n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            return std::allocator<T>::allocate(n);
        return static_cast<T*>(allocateLargeBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n <= kLargeBlockBytes / sizeof(T) || n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            std::allocator<T>::deallocate(p, n);
        else
            freeLargeBlock(p, n * sizeof(T));
    }
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using SampleBuffer = std::vector<T, UninitialisedAllocator<T>>;

using StillSamples = std::variant<SampleBuffer<std::uint8_t>, SampleBuffer<std::uint16_t>, SampleBuffer<float>>;

struct StillPixels {
    int width = 0;
    int height = 0;
    StillSamples samples;
    std::vector<std::uint8_t> icc;
    StillColour colour = StillColour::encoded;

    // A buffer of the given size and layout whose samples are not yet set.
    static StillPixels allocate(int width, int height, PixelLayout layout);

    PixelLayout layout() const { return static_cast<PixelLayout>(samples.index()); }
    bool empty() const { return width <= 0 || height <= 0; }
    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    std::size_t bytesPerSample() const;
    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 4 * bytesPerSample(); }

    // The first sample; the caller picks the type that layout() names.
    const void* data() const;
    void* data();

    template <typename T>
    SampleBuffer<T>& as() { return std::get<SampleBuffer<T>>(samples); }
    template <typename T>
    const SampleBuffer<T>& as() const { return std::get<SampleBuffer<T>>(samples); }

    bool operator==(const StillPixels&) const = default;
};

}  // namespace kelmo
