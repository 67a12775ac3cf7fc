#pragma once
// The one small interface every still format sits behind. Each format keeps its
// library's quirks (error jumps, byte orders, colour modes) inside its own decoder;
// callers ask for a picture, never for a codec.
#include "platform/stills/StillFileType.h"
#include "platform/stills/StillInfo.h"
#include "platform/stills/StillInput.h"
#include "platform/stills/StillPixels.h"
#include "platform/stills/StillSize.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kelmo {

// Any picture a decoder cannot read. It never leaves the stills layer: the public
// calls turn it into their caller's sentence.
class StillError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No side longer than this and no more pixels than this: a header declaring more is
// refused before anything is allocated for it.
inline constexpr std::int64_t kMaxStillSide = 65'535;
inline constexpr std::int64_t kMaxStillPixels = 256'000'000;

inline bool withinStillLimits(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxStillSide && height <= kMaxStillSide &&
           width * height <= kMaxStillPixels;
}

// Throws StillError unless the size passes withinStillLimits.
void requireStillLimits(std::int64_t width, std::int64_t height);

// Where a decoder that decodes row by row writes the rows of a picture it does not
// hold itself.
class StillRowSink {
public:
    virtual ~StillRowSink() = default;
    // The memory of row `row` (0 is the top) to fill with the picture's width of
    // pixels. May wait. Null stops the decode (no memory for the row).
    virtual void* row(int row) = 0;
    // The top `rows` rows are final.
    virtual void decoded(int rows) = 0;
};

class StillDecoder {
public:
    virtual ~StillDecoder() = default;

    // Reads the header and metadata, no pixels. Throws StillError for a file that is
    // not a readable picture of this format or is beyond the pixel limits.
    virtual StillInfo readInfo() = 0;

    // The format and stored size from the header, skipping the metadata where the
    // format allows (the default reads the whole header). Throws StillError as
    // readInfo does. A decoder asked for its size is used for nothing else.
    virtual StillSize readSize() {
        const StillInfo info = readInfo();
        return {info.format, info.width, info.height};
    }

    // Decodes the picture as stored (orientation not applied), with the profile of
    // readInfo. `reduction` (1, 2, 4 or 8) allows a format that can shrink cheaply
    // while decoding (JPEG's scaled DCT) to return about 1/reduction of each side,
    // never fewer than side / reduction rounded up; others return the full size.
    // Call readInfo first. Throws StillError.
    virtual StillPixels decode(int reduction) = 0;

    // The same into `into`, calling `rowsDecoded` with how many rows from the top are
    // final: as they come for a format that decodes row by row (into's samples are
    // allocated before the first call and never move), once at the end for the others.
    // After a failure `into` keeps what it holds. Throws StillError.
    virtual void decodeInto(int reduction, StillPixels& into, const std::function<void(int rows)>& rowsDecoded) {
        into = decode(reduction);
        if (rowsDecoded) rowsDecoded(into.height);
    }

    // Decodes the picture as stored, at full size, row by row into `sink` as 8-bit RGBA
    // with the profile of readInfo, and returns true, for a format that decodes row by
    // row into such rows as they stand (not a CMYK JPEG, whose light is known only
    // once all rows are there). Returns false, before touching the sink, for the
    // others. Call readInfo first. Throws StillError (rows already written stay).
    virtual bool decodeRows(StillRowSink& /*sink*/) { return false; }
};

std::unique_ptr<StillDecoder> makeJpegDecoder(const StillInput& input);
std::unique_ptr<StillDecoder> makePngDecoder(const StillInput& input);
std::unique_ptr<StillDecoder> makeTiffDecoder(const StillInput& input);
std::unique_ptr<StillDecoder> makeHeifDecoder(const StillInput& input);
std::unique_ptr<StillDecoder> makeWebpDecoder(const StillInput& input);

// The decoder for the input's content (its first bytes decide); throws StillError
// for a format we do not read.
std::unique_ptr<StillDecoder> makeStillDecoder(const StillInput& input);

}  // namespace kelmo
