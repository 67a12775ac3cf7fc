#pragma once
// The values one export request is made of: the photo format, the clip format, the
// long edges of both, and the size choices the export sheets edit, with the rules
// that turn a choice into a long edge, check it, and predict an output's size.
// Plain values, copied and compared whole.
#include "engine/sources/Sizing.h"
#include "records/Frame.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

// A long edge in pixels; none means full size.
using LongEdge = std::optional<std::int64_t>;

// The format of exported photos.
enum class StillFormat { jpeg, tiff16 };
inline constexpr std::array<StillFormat, 2> kAllStillFormats = {StillFormat::jpeg, StillFormat::tiff16};
// "JPEG", "16-bit TIFF": the label and the raw text kept under kLastFormatKey.
std::string_view label(StillFormat format);
std::optional<StillFormat> stillFormatFromRaw(std::string_view text);
// "jpg" or "tif": the extension the export run gives a photo.
std::string_view fileExtension(StillFormat format);
// The user-defaults key of the last photo format; a missing or unknown value is JPEG.
inline constexpr const char* kLastFormatKey = "Kelmo.lastFormat";

// The format of exported clips; its raw value is the movie's file extension.
enum class MovieDeliveryFormat { mov, mp4 };
inline constexpr std::array<MovieDeliveryFormat, 2> kAllMovieDeliveryFormats = {MovieDeliveryFormat::mov,
                                                                                MovieDeliveryFormat::mp4};
std::string_view rawValue(MovieDeliveryFormat format);  // "mov", "mp4"
std::optional<MovieDeliveryFormat> movieDeliveryFormatFromRaw(std::string_view text);
std::string_view title(MovieDeliveryFormat format);     // "High quality MOV", "Share MP4"
std::string_view subtitle(MovieDeliveryFormat format);  // "HEVC · 10-bit SDR", "H.264 · Stereo AAC"
// The largest long edge a clip of the format may be given: 16,384 for MOV, 1,920 for MP4.
std::int64_t longEdgeLimit(MovieDeliveryFormat format);
// The clip long edge actually used: MOV keeps it (none stays none); MP4 always has
// one, none or anything from 1,920 up becoming 1,920. No lower bound here: the
// driver refuses edges below 128.
LongEdge clampLongEdge(LongEdge longEdge, MovieDeliveryFormat format);

// The smallest long edge any export takes, and the largest a photo or a MOV takes.
inline constexpr std::int64_t kMinimumLongEdge = 128;
inline constexpr std::int64_t kMaximumLongEdge = 16'384;

// The sizes of one export run.
struct ExportSizing {
    LongEdge photoLongEdge;
    LongEdge videoLongEdge;
    MovieDeliveryFormat movieFormat = MovieDeliveryFormat::mov;
    friend bool operator==(const ExportSizing&, const ExportSizing&) = default;
};

// One size as the user sets it in a size picker.
struct SizeChoice {
    static constexpr int kFullSize = 0;
    static constexpr int kCustom = -1;
    int tag = kFullSize;     // 0 full size, -1 custom, else a preset long edge
    std::string customText;  // what was typed for a custom long edge; kept while a preset is chosen

    // The long edge the choice stands for: none for full size; for custom, the text
    // as a whole decimal number (an optional sign, digits, nothing else, fitting 64
    // bits; negative numbers come back as they are and fail every check); else the tag.
    LongEdge longEdge() const;
    friend bool operator==(const SizeChoice&, const SizeChoice&) = default;
};

// The clip settings of an export sheet: the chosen format and one size per format.
struct MovieDeliverySettings {
    MovieDeliveryFormat format = MovieDeliveryFormat::mov;
    SizeChoice movSize{SizeChoice::kFullSize, "1920"};
    SizeChoice mp4Size{1920, "1080"};

    // The size of the chosen format, to read and to change.
    const SizeChoice& activeSize() const { return format == MovieDeliveryFormat::mp4 ? mp4Size : movSize; }
    SizeChoice& activeSize() { return format == MovieDeliveryFormat::mp4 ? mp4Size : movSize; }
    // Full size, or a long edge from 128 to the format's limit.
    bool isValid() const;
    friend bool operator==(const MovieDeliverySettings&, const MovieDeliverySettings&) = default;
};

// The initial photo size of the export sheets: full size, with "2048" ready as the custom text.
inline SizeChoice initialPhotoSize() { return {SizeChoice::kFullSize, "2048"}; }

// The presets a size picker offers, in order, without full size and custom.
std::array<int, 3> photoPresets();               // 3840, 2048, 1080
std::array<int, 3> movPresets();                 // 3840, 1920, 1280
std::array<int, 4> mp4Presets();                 // 1920, 1280, 1080, 720

// Whether a long edge (as a size choice gives it) may be exported, with `limit` as
// the largest: full size or 128 to `limit`.
bool isExportableLongEdge(const SizeChoice& choice, std::int64_t limit);

// The size of an exported photo developed to `width` × `height`: scaled by
// min(long edge / longer side, 1) (full size: 1), each side rounded half away from
// zero, at most the side rounded down and at least 1; 0 × 0 for a side of 0 or less
// or a longer side that is not finite. Photos are never enlarged.
Engine::PixelSize stillOutputSize(double width, double height, LongEdge longEdge);

// The size the item's exported file will have, for a decoded source of `width` ×
// `height`: the crop size when the grade crops, then the movie size of a clip or
// the still size of a photo.
Engine::PixelSize outputSize(const Frame& item, const ExportSizing& sizing, double width, double height);

}  // namespace kelmo
