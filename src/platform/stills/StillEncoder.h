#pragma once
// Writing rendered pictures as still files. Each kind of file sits behind one small
// interface, as the decoders do, and writeStill is the one way a picture reaches the
// disk: through a temporary file beside the target that is renamed into place once
// complete, so a failed write never leaves a partial file.
//
//   writeStill(bitmap, {.kind = StillFileKind::tiff, .icc = profile}, "/out/A001.tif");
#include "platform/pixel/Bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelmo {

enum class StillFileKind {
    // TIFF, deflate-compressed: 16-bit integer samples from RGBA16 bitmaps, 32-bit
    // float samples from RGBAf bitmaps. Opaque pictures are written as RGB, others
    // keep their (premultiplied) alpha as associated alpha.
    tiff,
};

// What a picture is written as.
struct StillEncoding {
    StillFileKind kind = StillFileKind::tiff;
    std::vector<std::uint8_t> icc;  // the profile the pixels are encoded in; embedded unless empty
};

class StillEncoder {
public:
    virtual ~StillEncoder() = default;

    // Whether this kind of file can hold pixels of `format`.
    virtual bool accepts(pixel::PixelFormat format) const = 0;
    // Writes the whole file at `path`, a new file; false on any failure (what was
    // written is then the caller's to remove). Called only for accepted bitmaps
    // that are not empty.
    virtual bool write(const pixel::Bitmap& bitmap, const StillEncoding& encoding, const std::string& path) const = 0;
};

std::unique_ptr<StillEncoder> makeTiffEncoder();
std::unique_ptr<StillEncoder> makeStillEncoder(StillFileKind kind);

// "Kelmo couldn’t write <path>. Choose a writable place for the output."
std::string stillWriteMessage(const std::string& path);

// Writes `bitmap` to `path` as `encoding` asks, replacing a file already there only
// once the new one is complete. Throws Problem with stillWriteMessage(path) for an
// empty bitmap, one whose pixel format the kind cannot hold, or a failed write.
void writeStill(const pixel::Bitmap& bitmap, const StillEncoding& encoding, const std::string& path);

}  // namespace kelmo
