#pragma once
// Where the luma (Y′) code values of a decoded frame are and how they are stored,
// for readers that work on brightness alone (the motion tracker). Y′CbCr and grey
// frames are read in place from their first plane; an RGB-coded frame gets an 8-bit
// luma plane made for it.
#include "platform/media/DecodedFrame.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kelmo {

struct FrameLuma {
    const std::uint8_t* data = nullptr;  // first byte of row 0
    int bytesPerRow = 0;
    int width = 0;
    int height = 0;
    int step = 1;            // bytes from one sample to the next along a row
    int bytesPerSample = 1;  // 1, or 2 for a 16-bit word
    bool bigEndian = false;  // byte order of the 16-bit words
    // Right shift of a sample (the byte, or the whole word) that leaves its top 8
    // significant bits: 0 for 8-bit data, 2 for 10 bits in the low bits of a word,
    // 8 for 10 bits in the high bits (P010).
    int shift = 0;
    // Keeps made-up samples (RGB-coded frames) and the frame itself alive.
    std::shared_ptr<const void> keep;

    // The top 8 bits of the sample at column x of a row.
    std::uint8_t at(const std::uint8_t* row, int x) const {
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * step;
        if (bytesPerSample == 1) return static_cast<std::uint8_t>(p[0] >> shift);
        const unsigned word = bigEndian ? (unsigned(p[0]) << 8 | p[1]) : (unsigned(p[1]) << 8 | p[0]);
        return static_cast<std::uint8_t>(word >> shift);
    }
};

// The luma of the frame, or none when the frame has no pixels or its format has
// no luma this can read or make.
std::optional<FrameLuma> frameLuma(const DecodedFrame& frame);

}  // namespace kelmo
