/*
 * Turns what the user picked into numbers an export can use, and back into names and texts for
 * display and storage. A SizeChoice becomes a long edge in longEdge(), isExportableLongEdge tests
 * it against a format's limit, and outputSize combines the long edges with the frame's crop to
 * predict the resulting pixels. The functions keep no state, so they can be called in any order.
 */
#include "delivery/ExportRequest.h"

#include "engine/develop/FramingGeometry.h"
#include "records/FileKinds.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace kelmo {

std::string_view label(StillFormat format) { return format == StillFormat::tiff16 ? "16-bit TIFF" : "JPEG"; }

std::optional<StillFormat> stillFormatFromRaw(std::string_view text) {
    // The label doubles as the stored text, so rewording a label makes values saved under the old
    // wording come back as none.
    for (StillFormat format : kAllStillFormats)
        if (label(format) == text) return format;
    return std::nullopt;
}

std::string_view fileExtension(StillFormat format) { return format == StillFormat::tiff16 ? "tif" : "jpg"; }

std::string_view rawValue(MovieDeliveryFormat format) { return format == MovieDeliveryFormat::mp4 ? "mp4" : "mov"; }

std::optional<MovieDeliveryFormat> movieDeliveryFormatFromRaw(std::string_view text) {
    for (MovieDeliveryFormat format : kAllMovieDeliveryFormats)
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

std::string_view title(MovieDeliveryFormat format) {
    return format == MovieDeliveryFormat::mp4 ? "Share MP4" : "High quality MOV";
}

std::string_view subtitle(MovieDeliveryFormat format) {
    return format == MovieDeliveryFormat::mp4 ? "H.264 · Stereo AAC" : "HEVC · 10-bit SDR";
}

std::int64_t longEdgeLimit(MovieDeliveryFormat format) {
    return format == MovieDeliveryFormat::mp4 ? Engine::kShareMovieLongEdge : kMaximumLongEdge;
}

LongEdge clampLongEdge(LongEdge longEdge, MovieDeliveryFormat format) {
    // MOV returns even an edge above its limit unchanged; for MP4, 4000 and none both become 1920
    // while 1080 stays.
    if (format == MovieDeliveryFormat::mov) return longEdge;
    const std::int64_t limit = Engine::kShareMovieLongEdge;
    return longEdge ? std::min(*longEdge, limit) : limit;
}

LongEdge SizeChoice::longEdge() const {
    if (tag == kFullSize) return std::nullopt;
    if (tag != kCustom) return tag;
    std::string_view text = customText;
    // from_chars takes a leading minus but no plus; a plus may lead only digits.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this test "+-5" would be read as -5 once the plus is gone.
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    // Text must be used up to its end: "2048px" stops at the p and gives none, as do an empty text
    // and a number too large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isExportableLongEdge(const SizeChoice& choice, std::int64_t limit) {
    // The tag is tested first because longEdge() returns none both for full size and for
    // unreadable custom text; only the former may be exported.
    if (choice.tag == SizeChoice::kFullSize) return true;
    const LongEdge edge = choice.longEdge();
    return edge && *edge >= kMinimumLongEdge && *edge <= limit;
}

bool MovieDeliverySettings::isValid() const { return isExportableLongEdge(activeSize(), longEdgeLimit(format)); }

std::array<int, 3> photoPresets() { return {3840, 2048, 1080}; }
std::array<int, 3> movPresets() { return {3840, 1920, 1280}; }
std::array<int, 4> mp4Presets() { return {1920, 1280, 1080, 720}; }

Engine::PixelSize stillOutputSize(double width, double height, LongEdge longEdge) {
    const double longer = std::max(width, height);
    // The negated comparisons also catch NaN, which is not greater than 0.
    if (!(width > 0) || !(height > 0) || !std::isfinite(longer)) return {0, 0};
    const double target = longEdge ? double(*longEdge) : longer;
    const double scale = std::min(target / longer, 1.0);
    // std::round sends halves away from zero.
    const auto side = [scale](double d) { return std::max(std::min(std::round(d * scale), std::floor(d)), 1.0); };
    return {side(width), side(height)};
}

Engine::PixelSize outputSize(const Frame& item, const ExportSizing& sizing, double width, double height) {
    // The crop comes first, so the long edge applies to the cropped picture.
    if (item.grade.crop) {
        const Engine::PixelSize crop = cropSize(*item.grade.crop, width, height);
        width = crop.width;
        height = crop.height;
    }
    if (isClipFile(item.url.path())) {
        std::optional<int> edge;
        // Clamping before the cast keeps an edge beyond int from changing into an unrelated
        // number: 5,000,000,000 becomes INT_MAX.
        if (sizing.videoLongEdge) edge = int(std::clamp<std::int64_t>(*sizing.videoLongEdge, INT_MIN, INT_MAX));
        return Engine::movieSize(edge, sizing.movieFormat == MovieDeliveryFormat::mp4, width, height);
    }
    return stillOutputSize(width, height, sizing.photoLongEdge);
}

}  // namespace kelmo
