/*
 * Picks the encoder for a file type and runs a whole bitmap through it in one pass.
 */
#include "platform/stills/StillEncoder.h"

namespace kelmo {

std::unique_ptr<StillEncoder> makeStillEncoder(StillFileType type) {
    switch (type) {
        case StillFileType::jpeg: return makeJpegEncoder();
        case StillFileType::tiff: return makeTiffEncoder();
        case StillFileType::webp: return makeWebpEncoder();
        default: return nullptr;
    }
}

bool encodeStill(const pixel::Bitmap& bitmap, const StillEncoding& encoding, int fd) {
    const std::unique_ptr<StillEncoder> encoder = makeStillEncoder(encoding.type);
    if (!encoder) return false;
    const std::unique_ptr<StillSink> sink =
        encoder->start(fd, {bitmap.width(), bitmap.height(), bitmap.format()}, encoding);
    // Stops at the first failure, so finish never follows a failed write. The sink is destroyed on
    // return, while fd stays the caller's to close.
    return sink && sink->write(bitmap.data(), bitmap.rowBytes(), bitmap.height()) && sink->finish();
}

}  // namespace kelmo
