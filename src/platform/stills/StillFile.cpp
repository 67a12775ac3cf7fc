#include "platform/stills/StillFile.h"

#include "platform/core/Problem.h"
#include "platform/stills/Orientation.h"
#include "platform/stills/Resample.h"
#include "platform/stills/StillDecoder.h"

#include <exception>

namespace kelmo {

namespace {

// The largest JPEG scale-down (1/8, 1/4, 1/2) whose result still covers the target.
int reductionFor(int width, int height, PixelSize target) {
    for (int reduction : {8, 4, 2}) {
        const int w = (width + reduction - 1) / reduction;
        const int h = (height + reduction - 1) / reduction;
        if (w >= target.width && h >= target.height) return reduction;
    }
    return 1;
}

StillPixels decodeUpright(const StillInput& input, int maxPixelSize) {
    const std::unique_ptr<StillDecoder> decoder = makeStillDecoder(input);
    const StillInfo info = decoder->readInfo();
    const PixelSize target = fitLongEdge(info.width, info.height, maxPixelSize);
    StillPixels stored = decoder->decode(reductionFor(info.width, info.height, target));
    if (stored.width != target.width || stored.height != target.height) {
        // A decoder whose size differs from its header (a HEIF crop) is fitted by its own size.
        const bool reduced = stored.width < info.width || stored.height < info.height;
        const PixelSize fitted = reduced ? target : fitLongEdge(stored.width, stored.height, maxPixelSize);
        stored = shrinkTo(stored, fitted.width, fitted.height);
    }
    return applyOrientation(std::move(stored), info.orientation);
}

}  // namespace

std::string stillOpenMessage(const std::string& fileName) {
    return "Couldn\u2019t open " + fileName + ". Check the file and your computer\u2019s camera or codec support.";
}

StillFile::StillFile(StillInput input, StillInfo info, std::string fileName)
    : input_(std::move(input)), info_(std::move(info)), fileName_(std::move(fileName)) {}

StillFile StillFile::open(const Url& url) {
    const std::string message = stillOpenMessage(url.lastPathComponent());
    std::optional<StillInput> input = StillInput::openFile(url);
    if (!input) throw Problem(message);
    try {
        StillInfo info = makeStillDecoder(*input)->readInfo();
        return StillFile(std::move(*input), std::move(info), url.lastPathComponent());
    } catch (const std::exception&) {
        throw Problem(message);
    }
}

std::optional<StillFile> StillFile::fromBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    StillInput input = StillInput::owning(std::move(bytes));
    try {
        StillInfo info = makeStillDecoder(input)->readInfo();
        return StillFile(std::move(input), std::move(info), std::string());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

StillPixels StillFile::decode(int maxPixelSize) const {
    try {
        return decodeUpright(input_, maxPixelSize);
    } catch (const std::exception&) {
        throw Problem(stillOpenMessage(fileName_));
    }
}

StillInfo readStillInfo(const Url& url) { return StillFile::open(url).info(); }

StillPixels decodeStill(const Url& url, int maxPixelSize) { return StillFile::open(url).decode(maxPixelSize); }

StillPixels thumbnail(const Url& url, int maxPixelSize) { return decodeStill(url, maxPixelSize); }

std::optional<StillPixels> thumbnail(std::span<const std::uint8_t> bytes, int maxPixelSize) {
    if (maxPixelSize <= 0 || bytes.empty()) return std::nullopt;
    try {
        return decodeUpright(StillInput::borrowing(bytes), maxPixelSize);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo
