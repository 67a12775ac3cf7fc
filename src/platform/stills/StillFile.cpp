#include "platform/stills/StillFile.h"

#include "platform/core/Problem.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/Raster.h"
#include "platform/stills/Orientation.h"
#include "platform/stills/Resample.h"
#include "platform/stills/StillDecoder.h"
#include "platform/stills/StillImage.h"

#include "platform/pixel/RowArrival.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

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

// The upright full-size picture, decoded now: sRGB code values as they are,
// colour-managed pictures in half floats. Throws StillError.
pixel::Image managedPicture(StillPixels upright) {
    if (readsAsSRGB(upright)) return stillImage(std::move(upright));
    // Colour-managed pictures are kept as half floats rather than 32-bit floats: half
    // the memory, the same precision as every rasterised preview.
    std::optional<pixel::Image> raster = pixel::rasterizeHalfFloat(stillImage(std::move(upright)));
    if (!raster) throw StillError("no memory for the picture");
    return std::move(*raster);
}

pixel::Image uprightFullSize(const StillInput& input) {
    const std::unique_ptr<StillDecoder> decoder = makeStillDecoder(input);
    const StillInfo info = decoder->readInfo();
    return managedPicture(applyOrientation(decoder->decode(1), info.orientation));
}

// Rows a decoder writes straight into an arrival's own memory.
class ArrivalRows final : public StillRowSink {
public:
    explicit ArrivalRows(pixel::RowArrival& arrival) : arrival_(arrival) {}
    void* row(int row) override {
        if (!begun_) {
            arrival_.beginRows(pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
            begun_ = true;
        }
        return arrival_.rowMemory(row);
    }
    void decoded(int rows) override { arrival_.arrived(rows); }

private:
    pixel::RowArrival& arrival_;
    bool begun_ = false;
};

// The picture of an sRGB file that needs no turning, decoded on this thread. A format
// that decodes row by row writes its rows into the arrival's own memory, which a
// drawer that releases rows keeps to a window of the picture; the others decode into
// a buffer whose rows the arrival announces as they come. Throws StillError.
void decodeArriving(const StillInput& input, pixel::RowArrival& arrival) {
    const std::unique_ptr<StillDecoder> decoder = makeStillDecoder(input);
    const StillInfo info = decoder->readInfo();
    if (info.width == arrival.width() && info.height == arrival.height() && info.icc.empty()) {
        ArrivalRows rows(arrival);
        if (decoder->decodeRows(rows)) return;
    }
    auto pixels = std::make_shared<StillPixels>();
    bool begun = false;
    decoder->decodeInto(1, *pixels, [&](int rows) {
        if (rows == 0 || pixels->width != arrival.width() || pixels->height != arrival.height() ||
            !readsAsSRGB(*pixels))
            return;
        if (!begun) {
            const auto format =
                pixels->layout() == PixelLayout::rgba16 ? pixel::PixelFormat::RGBA16 : pixel::PixelFormat::RGBA8;
            arrival.begin(pixel::Image::fromBuffer(pixels, pixels->data(), pixels->width, pixels->height,
                                                   static_cast<std::ptrdiff_t>(pixels->rowBytes()), format,
                                                   pixel::ColorSpace::sRGB(), pixel::Alpha::straight));
            begun = true;
        }
        arrival.arrived(rows);
    });
    // Pixels that turned out to need colour management arrive whole.
    if (!begun) arrival.begin(managedPicture(std::move(*pixels)));
}

// What a stream shares with its decoding thread.
struct StreamState {
    std::shared_ptr<pixel::RowArrival> arrival;
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool failed = false;
};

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

pixel::Image StillFile::image(double longEdge, const CancellationToken& cancel) const {
    try {
        pixel::Image picture;
        if (longEdge > 0) {
            const pixel::Size target = pixel::fitLongEdgeSize(info_.width, info_.height, longEdge);
            const int reduction = reductionFor(info_.width, info_.height,
                                               {static_cast<int>(target.width), static_cast<int>(target.height)});
            picture = stillImage(makeStillDecoder(input_)->decode(reduction)).oriented(info_.orientation);
            const pixel::Rect extent = picture.extent();
            const double width = info_.orientedWidth(), height = info_.orientedHeight();
            if (extent.width == width && extent.height == height) {
                picture = pixel::fitLongEdge(picture, longEdge);
            } else {
                // Decoded smaller than stored (JPEG's scaled DCT): scaled the rest of
                // the way to exactly the size a fit of the whole picture gives.
                const pixel::Size upright = pixel::fitLongEdgeSize(width, height, longEdge);
                if (extent.width != upright.width || extent.height != upright.height)
                    picture = picture.scaled(upright.width / extent.width, upright.height / extent.height)
                                  .cropped({0, 0, upright.width, upright.height});
            }
        } else {
            picture = stillImage(makeStillDecoder(input_)->decode(1)).oriented(info_.orientation);
        }
        throwIfCancelled(cancel);
        std::optional<pixel::Image> raster = pixel::rasterizeHalfFloat(picture);
        if (!raster) throw Problem(stillOpenMessage(fileName_));
        return std::move(*raster);
    } catch (const Problem&) {
        throw;
    } catch (const std::exception&) {
        // A decoder error, a broken file, a picture too large for memory.
        throw Problem(stillOpenMessage(fileName_));
    }
}

pixel::Image StillFile::deferredImage() const {
    return pixel::Image::deferred(info_.orientedWidth(), info_.orientedHeight(), stillColorSpace(info_),
                                  [input = input_] { return uprightFullSize(input); });
}

StillStream StillFile::stream() const {
    auto state = std::make_shared<StreamState>();
    state->arrival = std::make_shared<pixel::RowArrival>(info_.orientedWidth(), info_.orientedHeight());
    // Rows arrive as decoded only where they are the picture's rows as they stand:
    // no turning, no colour management. Anything else arrives whole once decoded.
    const bool arriving = info_.orientation == 1 && info_.icc.empty() && info_.bitsPerSample != 32;
    std::thread([state, input = input_, arriving] {
        bool failed = false;
        try {
            if (arriving) decodeArriving(input, *state->arrival);
            else state->arrival->begin(uprightFullSize(input));
        } catch (const std::exception&) {
            failed = true;
        }
        state->arrival->end();
        std::lock_guard guard(state->lock);
        state->done = true;
        state->failed = failed;
        state->changed.notify_all();
    }).detach();
    StillStream stream;
    stream.image = pixel::Image::streamed(state->arrival, stillColorSpace(info_));
    stream.release = [arrival = state->arrival](int rows, int ahead) { arrival->release(rows, ahead); };
    stream.finish = [state, message = stillOpenMessage(fileName_)] {
        std::unique_lock guard(state->lock);
        state->changed.wait(guard, [&] { return state->done; });
        if (state->failed) throw Problem(message);
    };
    return stream;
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
