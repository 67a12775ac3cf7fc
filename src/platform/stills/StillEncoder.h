#pragma once
// Writing rendered pictures as still files, strip by strip from the top, so a caller
// can render the next strip while the coder works on this one. Each kind of file
// sits behind one small interface, as the decoders do. The encoders write into a
// descriptor the caller opened (and still owns); where the finished file goes, and
// that no existing file is ever replaced, is the caller's part.
//
//   auto encoder = makeStillEncoder(StillFileType::jpeg);
//   auto sink = encoder->start(fd, {width, height, PixelFormat::RGBA8}, encoding);
//   while (...) sink->write(strip.data(), strip.rowBytes(), strip.height());
//   bool written = sink->finish();
#include "platform/pixel/Bitmap.h"
#include "platform/stills/StillFileType.h"
#include "platform/stills/StillInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelmo {

// What a picture is written as. Every file says orientation 1 (the pixels are
// upright) and carries exactly the dates that are set, nothing else of any source.
struct StillEncoding {
    // JPEG: 8-bit YCbCr without chroma subsampling (4:4:4) at `quality`. TIFF:
    // deflate-compressed RGB, 16-bit integer samples from RGBA16 pixels, 32-bit
    // float samples from RGBAf pixels. Alpha is never written.
    StillFileType type = StillFileType::tiff;
    std::vector<std::uint8_t> icc;  // the profile the pixels are encoded in; embedded unless empty
    // The six EXIF dates go into the EXIF directory, dateTime into the first one.
    StillDates dates;
    int quality = 95;  // JPEG and WebP, 1..100
};

// The size and pixel format of the rows handed to a sink.
struct StillLayout {
    int width = 0;
    int height = 0;
    pixel::PixelFormat format = pixel::PixelFormat::RGBA8;
};

// One file being written. Every call returns false once anything failed (a full disk,
// a coder error); what was written is then the caller's to remove.
class StillSink {
public:
    virtual ~StillSink() = default;
    // The next `rows` rows, top first, `rowBytes` apart, in the layout's format.
    virtual bool write(const void* pixels, std::ptrdiff_t rowBytes, int rows) = 0;
    // After the last row: completes the file and flushes it to the descriptor.
    virtual bool finish() = 0;
};

class StillEncoder {
public:
    virtual ~StillEncoder() = default;
    // Whether this kind of file can hold pixels of `format`.
    virtual bool accepts(pixel::PixelFormat format) const = 0;
    // Starts a file on `fd` (opened for reading and writing, empty; not taken over).
    // None when the layout is empty or not accepted, or the header cannot be written.
    virtual std::unique_ptr<StillSink> start(int fd, const StillLayout& layout, const StillEncoding& encoding) const = 0;
};

std::unique_ptr<StillEncoder> makeJpegEncoder();
std::unique_ptr<StillEncoder> makeTiffEncoder();
// Lossy WebP of RGBA8 rows (alpha dropped) at the encoding's quality, for pictures of
// our own in sRGB: no profile, dates or other metadata are written.
std::unique_ptr<StillEncoder> makeWebpEncoder();
// 8-bit RGB PNG from RGBA8 rows, for the tools' overlays and contact sheets (not an
// export format, so makeStillEncoder does not offer it).
std::unique_ptr<StillEncoder> makePngEncoder();
// The encoder of a file type; none for the types we only read.
std::unique_ptr<StillEncoder> makeStillEncoder(StillFileType type);

// Writes the whole bitmap as one file on `fd`; false on any failure or refusal.
bool encodeStill(const pixel::Bitmap& bitmap, const StillEncoding& encoding, int fd);

}  // namespace kelmo
