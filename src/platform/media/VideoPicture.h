#pragma once
// One picture to be encoded: 4:2:0 planar Y′CbCr of 8 bits (one byte a sample) or
// 10 bits (little-endian 16-bit words), Rec. 709 matrix, limited range. Made by the
// movie writer from a pool of buffers of its own size; filled by
// convertToYCbCr (YCbCrConversion.h) and handed back with its presentation time.
#include <cstdint>
#include <memory>

namespace kelmo {

namespace media {
struct PictureAccess;
}

class VideoPicture {
public:
    VideoPicture();
    ~VideoPicture();
    VideoPicture(VideoPicture&&) noexcept;
    VideoPicture& operator=(VideoPicture&&) noexcept;

    bool empty() const;
    int width() const;
    int height() const;
    int bitDepth() const;  // 8 or 10
    // Plane 0 is Y′ (width × height), planes 1 and 2 are Cb and Cr (half each way,
    // rounded up).
    std::uint8_t* plane(int index);
    const std::uint8_t* plane(int index) const;
    int bytesPerRow(int index) const;

private:
    friend struct media::PictureAccess;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
