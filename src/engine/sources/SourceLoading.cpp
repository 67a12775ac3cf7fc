#include "engine/sources/SourceLoading.h"

#include "platform/media/MediaImage.h"

#include "records/FileKinds.h"
#include "engine/sources/PreviewRaster.h"
#include "engine/sources/RawDevelop.h"
#include "engine/sources/Sizing.h"
#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/Nodes.h"
#include "platform/stills/Orientation.h"
#include "platform/stills/StillDecoder.h"
#include "platform/stills/StillFile.h"
#include "platform/stills/StillInput.h"
#include "platform/stills/WorkingSpace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace kelmo::Engine {

namespace {

using pixel::ColorSpace;
using pixel::Image;

// ---- Stills -------------------------------------------------------------------------

// Pixels the pixel engine can read as they are: sRGB code values (no profile) in 8 or
// 16 bits, decoded to linear light through a table while they are read. Anything
// else goes through the colour management of the stills layer first.
bool readsAsSRGB(const StillPixels& pixels) {
    return pixels.colour == StillColour::encoded && pixels.icc.empty() && pixels.layout() != PixelLayout::rgbaFloat;
}

// The picture as an image of the working space; the pixels are moved into it.
Image imageOf(StillPixels pixels) {
    if (!readsAsSRGB(pixels) && pixels.colour != StillColour::extendedLinearSRGB) pixels = toWorkingSpace(pixels);
    const auto owner = std::make_shared<const StillPixels>(std::move(pixels));
    const int width = owner->width, height = owner->height;
    const auto rowBytes = static_cast<std::ptrdiff_t>(owner->rowBytes());
    switch (owner->layout()) {
    case PixelLayout::rgba8:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBA8,
                                 ColorSpace::sRGB(), pixel::Alpha::straight);
    case PixelLayout::rgba16:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBA16,
                                 ColorSpace::sRGB(), pixel::Alpha::straight);
    case PixelLayout::rgbaFloat:
        return Image::fromBuffer(owner, owner->data(), width, height, rowBytes, pixel::PixelFormat::RGBAf,
                                 std::nullopt, pixel::Alpha::straight)
            .withColorSpace(ColorSpace::extendedLinearSRGB());
    }
    return {};
}

// The colour space a full-size still reports: sRGB for plain sRGB code values, the
// working space for pictures that colour management brought into it.
ColorSpace stillColorSpace(const StillInfo& info) {
    return info.icc.empty() && info.bitsPerSample != 32 ? ColorSpace::sRGB() : ColorSpace::extendedLinearSRGB();
}

// A full-size still that is decoded the first time any part of it is drawn, then
// kept decoded for as long as the picture lives (so a viewer drawing tile after tile
// decodes the file once). Loading itself reads the header only.
class LazyStillNode final : public pixel::detail::Node {
public:
    LazyStillNode(StillInput input, int width, int height)
        : Node(pixel::detail::IRect{0, 0, width, height}, false), input_(std::move(input)) {}

    bool rowCapable() const override { return true; }
    void fetchRowInside(int x, int y, int n, const pixel::detail::Planes& out) const override {
        picture().fetchRow(x, y, n, out);
    }
    void renderInside(const pixel::detail::Tile& tile) const override { picture().render(tile); }

private:
    const pixel::detail::Node& picture() const {
        std::call_once(once_, [this] {
            decoded_ = decode().node();
            if (!decoded_) decoded_ = Image::clear().node();
            input_.reset();
        });
        return *decoded_;
    }

    // The upright picture; a file that turns out broken now draws as transparent.
    Image decode() const {
        try {
            const std::unique_ptr<StillDecoder> decoder = makeStillDecoder(*input_);
            const StillInfo info = decoder->readInfo();
            StillPixels upright = applyOrientation(decoder->decode(1), info.orientation);
            if (readsAsSRGB(upright)) return imageOf(std::move(upright));
            // Colour-managed pictures are kept as half floats rather than 32-bit floats:
            // half the memory, the same precision as every rasterised preview.
            return rasterizeHalfFloat(imageOf(std::move(upright))).value_or(Image());
        } catch (const std::exception&) {
            return Image();
        }
    }

    mutable std::optional<StillInput> input_;
    mutable std::once_flag once_;
    mutable pixel::detail::NodePtr decoded_;
};

// The largest scale-down the decoder may apply on its own (JPEG's scaled DCT) so
// that the decoded picture still covers the target size.
int reductionFor(int width, int height, const PixelSize& target) {
    for (int reduction : {8, 4, 2}) {
        const double w = std::ceil(static_cast<double>(width) / reduction);
        const double h = std::ceil(static_cast<double>(height) / reduction);
        if (w >= target.width && h >= target.height) return reduction;
    }
    return 1;
}

Source stillSource(Image image, double width, double height) {
    Source source;
    source.image = std::move(image);
    source.size = {width, height};
    return source;
}

Source loadStill(const Url& url, double longEdge, const CancellationToken& cancel) {
    const std::string message = openMessage(url);
    // Through the safe local file check: regular files only, no link as the last
    // component, never blocking on a named pipe.
    std::optional<StillInput> input = StillInput::openFile(url);
    if (!input) throw Problem(message);
    StillInfo info;
    try {
        info = makeStillDecoder(*input)->readInfo();
    } catch (const std::exception&) {
        throw Problem(message);
    }
    // The header's size is checked before anything is allocated for the pixels.
    if (!withinStillLimits(info.width, info.height)) throw Problem(message);
    const double width = info.orientedWidth(), height = info.orientedHeight();

    if (longEdge == 0) {
        const auto node = std::make_shared<LazyStillNode>(std::move(*input), info.orientedWidth(), info.orientedHeight());
        return stillSource(Image(node, stillColorSpace(info)), width, height);
    }

    if (cancel.isCancelled()) throw Cancelled{};
    try {
        Image image;
        if (longEdge > 0) {
            const PixelSize target = fitLongEdgeSize(info.width, info.height, longEdge);
            const int reduction = reductionFor(info.width, info.height, target);
            image = imageOf(makeStillDecoder(*input)->decode(reduction)).oriented(info.orientation);
            const pixel::Rect extent = image.extent();
            if (extent.width == width && extent.height == height) {
                image = fitLongEdge(image, longEdge);
            } else {
                // Decoded smaller than stored (JPEG's scaled DCT): scaled the rest of
                // the way to exactly the size a fit of the whole picture gives.
                const PixelSize upright = fitLongEdgeSize(width, height, longEdge);
                if (extent.width != upright.width || extent.height != upright.height)
                    image = image.scaled(upright.width / extent.width, upright.height / extent.height)
                                .cropped({0, 0, upright.width, upright.height});
            }
        } else {
            image = imageOf(makeStillDecoder(*input)->decode(1)).oriented(info.orientation);
        }
        if (cancel.isCancelled()) throw Cancelled{};
        std::optional<Image> raster = rasterizeHalfFloat(image);
        if (!raster) throw Problem(message);
        return stillSource(std::move(*raster), width, height);
    } catch (const Problem&) {
        throw;
    } catch (const std::exception&) {
        // A decoder error, a broken file, a picture too large for memory.
        throw Problem(message);
    }
}

// ---- RAW files ----------------------------------------------------------------------

Source loadRaw(const Url& url, double longEdge, const CancellationToken& cancel) {
    if (!isSafeLocalFileURL(url)) throw Problem(openMessage(url));
    RawDevelopment development = developRawForSource(url, longEdge, cancel);
    const auto owner = std::make_shared<const RawBitmap16>(std::move(development.bitmap));
    Image image = Image::fromBuffer(owner, owner->samples.data(), owner->width, owner->height,
                                    static_cast<std::ptrdiff_t>(owner->width) * 8, pixel::PixelFormat::RGBA16,
                                    ColorSpace::sRGB());
    if (longEdge > 0) {
        std::optional<Image> flat = flattenPreviewImage(image, longEdge);
        if (!flat) {
            const bool rw2 = lowercaseExtension(url.lastPathComponent()) == "rw2";
            throw Problem(rw2 ? rawOpenMessage(url) : rawDevelopMessage(url));
        }
        image = std::move(*flat);
    }
    const pixel::Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) throw Problem(openMessage(url));
    return stillSource(std::move(image), development.width, development.height);
}

// ---- Clips ----------------------------------------------------------------------------

constexpr double kEdge = 0.00001;  // seconds: the slack of every window comparison

// Picture size the poster is converted at (before the preferred transform): the
// track's natural size, fitted within longEdge × longEdge when one is asked for.
ConversionOptions posterConversion(const MediaTrack& track, double longEdge) {
    ConversionOptions options;
    options.orientation = track.preferredTransform;
    const double w = track.naturalSize.width, h = track.naturalSize.height;
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return options;
    const double scale = longEdge > 0 ? std::min(1.0, longEdge / std::max(w, h)) : 1.0;
    options.width = std::max(1, static_cast<int>(std::lround(w * scale)));
    options.height = std::max(1, static_cast<int>(std::lround(h * scale)));
    return options;
}

// A converted frame as a half-float picture labelled with the clip's colour space.
Image clipImage(const DecodedFrame& frame, const ConversionOptions& options, const Url& url) {
    const auto buffer = std::make_shared<const FloatRGBABuffer>(convertFrame(frame, options));
    const Image linear = Image::fromBuffer(buffer, buffer->data(), buffer->width(), buffer->height(),
                                           static_cast<std::ptrdiff_t>(buffer->rowFloats() * sizeof(float)),
                                           pixel::PixelFormat::RGBAf, std::nullopt);
    std::optional<Image> raster = rasterizeHalfFloat(linear);
    if (!raster) throw Problem(openMessage(url));
    return raster->withColorSpace(clipColorSpace(buffer->sourceColors));
}

void throwIfCancelled(const CancellationToken& cancel) {
    if (cancel.isCancelled()) throw Cancelled{};
}

Source readPoster(const Frame& frame, double longEdge, double position, const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const MediaAsset asset = MediaAsset::open(frame.url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem(kMissingVideoTrackMessage);
    const double duration = asset.duration().seconds();
    const float fps = track->nominalFrameRate;
    if (!(std::isfinite(duration) && duration > 0)) throw Problem(kNoPlayableDurationMessage);
    throwIfCancelled(cancel);

    FrameReader reader(asset, *track, options);
    const ConversionOptions conversion = posterConversion(*track, longEdge);
    const double t = posterTime(duration, fps, position);
    const MediaTime at = MediaTime::fromSeconds(t, 60000);
    DecodedFrame poster;
    try {
        poster = reader.frameAt(at);
    } catch (const Problem&) {
        // Not the exact frame: any frame near the time will do.
        throwIfCancelled(cancel);
        poster = reader.frameAt(at, MediaTime::positiveInfinity(), MediaTime::positiveInfinity());
    }

    Source source;
    source.image = clipImage(poster, conversion, frame.url);
    const MediaSize shown = track->displaySize();
    source.size = {shown.width, shown.height};
    source.time = std::isfinite(poster.seconds()) ? poster.seconds() : t;
    source.duration = duration;
    const TrackTransform& p = track->preferredTransform;
    source.transform = {p.a, p.b, p.c, p.d, p.tx, p.ty};
    source.frameRate = static_cast<double>(fps);
    source.temporal = frame.grade.temporalAmount && *frame.grade.temporalAmount > 0;
    if (!source.temporal) return source;

    // Neighbours for temporal denoise: the frames just before and after the poster,
    // exact, inside the trim (or the whole clip).
    const double k = fps > 0 ? 1.0 / static_cast<double>(fps) : 1.0 / 30.0;
    const double start = frame.trim ? frame.trim->start : 0.0;
    const double end = frame.trim ? frame.trim->end : duration;
    for (const double offset : {-k, k}) {
        throwIfCancelled(cancel);
        const double m = source.time + offset;
        if (!(start - kEdge <= m && m < end - kEdge)) continue;
        const double request = std::max(std::min(m + 0.12 * k, end - kEdge), 0.0);
        try {
            const DecodedFrame neighbour = reader.frameAt(MediaTime::fromSeconds(request, 600000));
            const double s = neighbour.seconds();
            const double gap = std::abs(source.time - s);
            if (!(s + kEdge >= start && s < end - kEdge && kEdge < gap && gap <= 1.65 * k)) continue;
            source.frames.push_back(clipImage(neighbour, conversion, frame.url));
        } catch (const Problem&) {
            // A neighbour that cannot be read only means less denoising.
        }
    }
    return source;
}

}  // namespace

// ---- Public operations ----------------------------------------------------------------

std::string openMessage(const Url& url) { return stillOpenMessage(url.lastPathComponent()); }

std::string posterTimeoutMessage(const Url& url) {
    return "Opening " + url.lastPathComponent() +
           " timed out. Check drive access and retry, or choose the clip again using Add.";
}

double posterTime(double duration, double frameRate, double position) {
    const double latest = std::max(duration - 0.5 / std::max(frameRate, 1.0), 0.0);
    return std::min(latest, position * duration);
}

ColorSpace clipColorSpace(const ColorTags& tags) {
    // Curves the pixel engine has no form for (PQ, HLG...) read as Rec. 709.
    return mediaColorSpace(tags).value_or(ColorSpace::rec709());
}

void loadVideoPoster(const std::shared_ptr<PosterResult>& box, const Frame& frame, double longEdge,
                     double position) {
    try {
        box->result = readPoster(frame, longEdge, position, box->cancel);
    } catch (...) {
        box->result = std::current_exception();
    }
    box->ready.release();
}

Source posterWithTimeout(const Frame& frame, double longEdge, double position, const CancellationToken& cancel,
                         const PosterWait& wait) {
    auto box = std::make_shared<PosterResult>();
    // The caller's cancellation reaches the task too; the box's own token is how a
    // wait that gave up stops it.
    box->cancel = cancel.child();
    try {
        // A thread of its own, not the shared pool: a poster stalled on a slow drive
        // must not hold a worker that the pixel work of other loads needs.
        std::thread([box, frame, longEdge, position, task = wait.task] { task(box, frame, longEdge, position); })
            .detach();
    } catch (const std::system_error&) {
        throw Problem(openMessage(frame.url));
    }
    if (box->ready.try_acquire_for(wait.timeout)) {
        if (auto* source = std::get_if<Source>(&box->result)) return std::move(*source);
        if (auto* error = std::get_if<std::exception_ptr>(&box->result)) std::rethrow_exception(*error);
    }
    box->cancel.cancel();
    throw Problem(posterTimeoutMessage(frame.url));
}

Source loadSource(const Frame& frame, double longEdge, double position, const CancellationToken& cancel) {
    const std::string extension = lowercaseExtension(frame.url.lastPathComponent());
    if (clipExtensions().count(extension)) return posterWithTimeout(frame, longEdge, position, cancel);
    if (cancel.isCancelled()) throw Cancelled{};
    if (rawExtensions().count(extension)) return loadRaw(frame.url, longEdge, cancel);
    return loadStill(frame.url, longEdge, cancel);
}

}  // namespace kelmo::Engine
