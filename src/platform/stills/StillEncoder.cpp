#include "platform/stills/StillEncoder.h"

#include "platform/core/Problem.h"

#include <cstdio>

namespace kelmo {

std::unique_ptr<StillEncoder> makeStillEncoder(StillFileKind kind) {
    switch (kind) {
        case StillFileKind::tiff: return makeTiffEncoder();
    }
    return makeTiffEncoder();
}

std::string stillWriteMessage(const std::string& path) {
    return "Kelmo couldn\u2019t write " + path + ". Choose a writable place for the output.";
}

void writeStill(const pixel::Bitmap& bitmap, const StillEncoding& encoding, const std::string& path) {
    const std::unique_ptr<StillEncoder> encoder = makeStillEncoder(encoding.kind);
    if (bitmap.empty() || !encoder->accepts(bitmap.format())) throw Problem(stillWriteMessage(path));
    const std::string partial = path + ".partial";
    if (!encoder->write(bitmap, encoding, partial) || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        throw Problem(stillWriteMessage(path));
    }
}

}  // namespace kelmo
