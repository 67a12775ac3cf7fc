/*
 * Drives a LibRaw session from a URL to a picture in a fixed order: probe, unpack, settings,
 * process, then one of two outputs. The full path makes a 16-bit bitmap and trims it, while the
 * preview path trims and fits in a single pass; both share the steps up to processing. Failures
 * travel as a RawFailure beside an empty optional and become messages in the outer functions,
 * whereas cancellation travels as a thrown Cancelled. The thumbnail path shares the probe and
 * turns cancellation into an empty result.
 */
#include "engine/sources/RawDevelop.h"

#include "records/FileKinds.h"
#include "platform/files/SafeFile.h"
#include "platform/raw/PreviewJpeg.h"
#include "platform/raw/RawPreviewFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kelmo {

namespace raw_rules {

bool sensorSizeAccepted(int rawWidth, int rawHeight) {
    if (rawWidth < 1 || rawHeight < 1 || rawWidth > maxRawSide || rawHeight > maxRawSide) return false;
    // Widened before multiplying, since 65,535 × 65,535 overflows a 32-bit int. A 20,000 × 12,800
    // sensor is exactly 256,000,000 pixels and still passes.
    return static_cast<std::uint64_t>(rawWidth) * static_cast<std::uint64_t>(rawHeight) <= maxRawPixels;
}

bool halfSizeApplies(int colors, unsigned filters, int width, int height, double longEdge) {
    if (!(longEdge > 0)) return false;
    if (colors != 3 || filters < 1001) return false;
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0) return false;
    // Halving must leave at least longEdge pixels on one side: a 6,000 × 4,000 image qualifies at
    // 3,000 but not at 3,001.
    return 2 * longEdge <= width || 2 * longEdge <= height;
}

int rw2Border(std::string_view lowercaseExtension, int width, int height, int reductionFactor) {
    if (lowercaseExtension != "rw2" || reductionFactor < 1) return 0;
    // Compares at full scale, so a half-size picture of 3,004 × 2,004 at factor 2 matches 6,008 ×
    // 4,008 and loses 2 pixels a side, leaving 3,000 × 2,000.
    const long long w = static_cast<long long>(width) * reductionFactor;
    const long long h = static_cast<long long>(height) * reductionFactor;
    const bool match = (w == 6008 && h == 4008) || (w == 4008 && h == 6008);
    return match ? 4 / reductionFactor : 0;
}

std::optional<std::array<float, 4>> userMultipliers(const std::array<float, 4>& camera) {
    auto usable = [](float v) { return std::isfinite(v) && v > 0; };
    // The fourth value is not required: {2.1, 1, 1.6, 0} gives {2.1, 1, 1.6, 1}, while a zero
    // among the first three gives none.
    if (!usable(camera[0]) || !usable(camera[1]) || !usable(camera[2])) return std::nullopt;
    std::array<float, 4> user = camera;
    for (float& v : user)
        if (!usable(v)) v = camera[1];
    return user;
}

}  // namespace raw_rules

namespace {

std::string fileName(const Url& url) { return url.lastPathComponent(); }

// The RAW probe: opens the file in `session` only when the URL is safe, names a RAW
// kind and a regular file, and the sensor size is within the limits.
std::optional<RawFailure> probe(RawSession& session, const Url& url) {
    // Location and extension are checked before session.open, so a URL refused on either is not
    // opened by the session.
    if (!isSafeLocalFileURL(url)) return RawFailure::unsafeLocation;
    if (rawExtensions().count(lowercaseExtension(url.lastPathComponent())) == 0) return RawFailure::notRawKind;
    switch (session.open(url.path())) {
    case RawStep::ok: break;
    case RawStep::cancelled: throw Cancelled{};
    case RawStep::failed: return RawFailure::unopenable;
    }
    // The size is checked after opening but before the callers unpack, so an oversized sensor is
    // refused before its data is unpacked.
    const RawFileFacts facts = session.facts();
    if (!raw_rules::sensorSizeAccepted(facts.rawWidth, facts.rawHeight)) return RawFailure::tooLarge;
    return std::nullopt;
}

// Passes a step on: true when it succeeded, a throw when it was cancelled.
bool succeeded(RawStep step) {
    // Cancellation has to throw: a plain false would be reported as a decoding failure.
    if (step == RawStep::cancelled) throw Cancelled{};
    return step == RawStep::ok;
}

// Copies the inner rectangle row by row, 8 bytes a pixel. The border must be less than half of
// each side, or the new size would not be positive.
RawBitmap16 withoutBorder(const RawBitmap16& picture, int border) {
    RawBitmap16 out;
    out.width = picture.width - 2 * border;
    out.height = picture.height - 2 * border;
    out.samples.resize(out.pixelCount() * 4);
    for (int y = 0; y < out.height; ++y) {
        const std::uint16_t* from = picture.pixel(border, y + border);
        std::memcpy(out.samples.data() + static_cast<std::size_t>(y) * out.width * 4, from,
                    static_cast<std::size_t>(out.width) * 8);
    }
    return out;
}

}  // namespace

std::string rawDevelopMessage(const Url& url) {
    return "Couldn\u2019t develop " + fileName(url) +
           ". Check your camera\u2019s RAW mode or convert a copy to DNG or 16-bit TIFF.";
}

std::string rawOpenMessage(const Url& url) {
    return "Couldn\u2019t open " + fileName(url) + ". Check the file and your computer\u2019s camera or codec support.";
}

namespace {

// What the callers need besides the session: the facts read after unpacking, and the scale that
// restores full-size dimensions.
struct Processed {
    RawFileFacts facts;
    int factor = 1;
};

// Everything up to LibRaw's processing, in `session`: the probe, unpacking and the
// settings. None, with `failure` set, when a step fails.
std::optional<Processed> processed(RawSession& session, const Url& url, double longEdge, RawFailure& failure) {
    // Set up front so that the plain returns below, and the callers' own failures after this
    // succeeds, report undecodable. The probe and the missing-data check overwrite it.
    failure = RawFailure::undecodable;
    if (!session.hasHandle()) return std::nullopt;
    if (auto refused = probe(session, url)) {
        failure = *refused;
        return std::nullopt;
    }
    if (!succeeded(session.unpack())) return std::nullopt;
    if (!session.hasSensorData()) {
        failure = RawFailure::empty;
        return std::nullopt;
    }
    Processed result;
    result.facts = session.facts();
    const RawFileFacts& facts = result.facts;
    const bool preview = longEdge > 0;

    // The camera's white balance when it recorded a usable one, else LibRaw's default.
    if (auto user = raw_rules::userMultipliers(facts.cameraMultipliers))
        for (int i = 0; i < 4; ++i) session.setUserMultiplier(i, (*user)[static_cast<std::size_t>(i)]);
    // The settings from here on must precede session.process(), which works by them.
    session.setGamma(static_cast<float>(1 / 2.4), 12.92f);  // the sRGB curve
    session.setDemosaic(preview ? 0 : 3);                    // linear for previews, AHD in full
    session.setOutputBits(16);
    session.setNoAutoBright(true);

    // enableHalfSize is tried last because it acts on the session, and the factor becomes 2 only
    // when it returns true; otherwise border and display size are worked out at full scale.
    if (preview && raw_rules::halfSizeApplies(facts.colors, facts.filters, facts.width, facts.height, longEdge) &&
        session.enableHalfSize())
        result.factor = 2;

    if (!succeeded(session.process())) return std::nullopt;
    return result;
}

RawDevelopResult develop(const Url& url, double longEdge, const CancellationToken& cancel,
                         const std::function<void()>& working) {
    RawDevelopResult result;
    RawSession session(cancel, working);
    const std::optional<Processed> done = processed(session, url, longEdge, result.failure);
    if (!done) return result;
    RawBitmap16 bitmap;
    if (!succeeded(session.makeBitmap(bitmap, maxRawPixels))) return result;

    const std::string extension = lowercaseExtension(url.lastPathComponent());
    if (const int border = raw_rules::rw2Border(extension, bitmap.width, bitmap.height, done->factor))
        bitmap = withoutBorder(bitmap, border);

    RawDevelopment development;
    // The size is read before the bitmap is moved away below, and after the trim: a trimmed 3,000
    // × 2,000 half-size bitmap reports 6,000 × 4,000.
    development.width = static_cast<double>(bitmap.width) * done->factor;
    development.height = static_cast<double>(bitmap.height) * done->factor;
    development.reductionFactor = done->factor;
    development.bitmap = std::move(bitmap);
    development.facts = done->facts;
    result.development = std::move(development);
    return result;
}

RawPreviewResult developPreview(const Url& url, double longEdge, const CancellationToken& cancel,
                                const std::function<void()>& working) {
    RawPreviewResult result;
    RawSession session(cancel, working);
    const std::optional<Processed> done = processed(session, url, longEdge, result.failure);
    if (!done) return result;
    // linearPicture returns an optional and no step, so a cancellation that has arrived by now is
    // raised here.
    throwIfCancelled(cancel);
    const std::optional<RawLinearPicture> picture = session.linearPicture(maxRawPixels);
    if (!picture) return result;

    const std::string extension = lowercaseExtension(url.lastPathComponent());
    const int border =
        raw_rules::rw2Border(extension, picture->orientedWidth(), picture->orientedHeight(), done->factor);
    // The border is cut during fitting, which avoids the separate copy that withoutBorder makes.
    pixel::Bitmap bitmap = fittedHalfFloat(*picture, border, longEdge);
    if (bitmap.empty()) return result;

    RawPreview preview;
    // Taken from the unfitted picture, because the bitmap is already fitted to the long edge:
    // 3,004 less 2 × 2, times 2, is 6,000.
    preview.width = static_cast<double>(picture->orientedWidth() - 2 * border) * done->factor;
    preview.height = static_cast<double>(picture->orientedHeight() - 2 * border) * done->factor;
    preview.reductionFactor = done->factor;
    preview.bitmap = std::move(bitmap);
    preview.facts = done->facts;
    result.preview = std::move(preview);
    return result;
}

}  // namespace

RawDevelopResult tryDevelopRaw(const Url& url, double longEdge, const CancellationToken& cancel,
                               const std::function<void()>& working) {
    try {
        return develop(url, longEdge, cancel, working);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary undecodable result, the default of the empty
        // struct. Cancelled is not caught here and reaches the caller.
        return {};
    }
}

RawDevelopment developRaw(const Url& url, double longEdge, const CancellationToken& cancel) {
    RawDevelopResult result = tryDevelopRaw(url, longEdge, cancel);
    if (!result.development) throw Problem(rawDevelopMessage(url));
    return std::move(*result.development);
}

namespace {

// Loading's sentence for a failed development.
[[noreturn]] void throwSourceFailure(const Url& url, RawFailure failure) {
    const bool openMessage = failure == RawFailure::unsafeLocation || failure == RawFailure::tooLarge ||
                             lowercaseExtension(url.lastPathComponent()) == "rw2";
    throw Problem(openMessage ? rawOpenMessage(url) : rawDevelopMessage(url));
}

}  // namespace

RawDevelopment developRawForSource(const Url& url, double longEdge, const CancellationToken& cancel,
                                   const std::function<void()>& working) {
    RawDevelopResult result = tryDevelopRaw(url, longEdge, cancel, working);
    // throwSourceFailure does not return, so the dereference below is reached only with a
    // development present.
    if (!result.development) throwSourceFailure(url, result.failure);
    return std::move(*result.development);
}

RawPreviewResult tryDevelopRawPreview(const Url& url, double longEdge, const CancellationToken& cancel,
                                      const std::function<void()>& working) {
    try {
        return developPreview(url, longEdge, cancel, working);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

RawPreview developRawPreviewForSource(const Url& url, double longEdge, const CancellationToken& cancel,
                                      const std::function<void()>& working) {
    RawPreviewResult result = tryDevelopRawPreview(url, longEdge, cancel, working);
    if (!result.preview) throwSourceFailure(url, result.failure);
    return std::move(*result.preview);
}

std::optional<RawBitmap8> rawThumbnail(const Url& url, int maxPixelSize, const CancellationToken& cancel) {
    if (maxPixelSize <= 0) return std::nullopt;
    try {
        RawSession session(cancel);
        // probe returns the reason for a refusal, so a filled optional means stop. The handle is
        // tested first because probe uses the session.
        if (!session.hasHandle() || probe(session, url)) return std::nullopt;
        if (!succeeded(session.unpackThumbnail())) return std::nullopt;
        std::optional<RawEmbeddedPreview> preview = session.makeThumbnail(maxRawPreviewBytes);
        // Only an embedded JPEG counts as the camera's preview; a file that carries a
        // bitmap instead has no thumbnail.
        if (!preview || preview->kind != RawEmbeddedPreview::Kind::jpeg) return std::nullopt;
        return decodePreviewJpeg(preview->bytes.data(), preview->bytes.size(), maxPixelSize);
    } catch (const Cancelled&) {
        // Raised by probe or succeeded; a cancelled thumbnail is simply absent, unlike a cancelled
        // development, which throws.
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace kelmo
