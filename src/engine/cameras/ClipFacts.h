#pragma once
// What camera detection needs to know of a clip from the media reader: the video
// tracks, the video track's format descriptions, the metadata items of the file and of
// the track, and the track's size, rate and length. The media layer fills it; the
// detection itself reads the clip's boxes and sidecars on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo {

// Transfer-function texts of a format description. The HDR ones are matched exactly.
inline constexpr std::string_view kTransferFunctionHLG = "ITU_R_2100_HLG";
inline constexpr std::string_view kTransferFunctionPQ = "SMPTE_ST_2084_PQ";
// Log transfer-function texts (also the values Apple cameras write as their custom
// gamma); compared without regard to case.
inline constexpr std::string_view kLogTransferFunctionAppleLog = "com.apple.log";
inline constexpr std::string_view kLogTransferFunctionAppleLog2 = "com.apple.log2";

// The transfer-function text for an ITU-T H.273 transfer characteristics code (the
// numbering FFmpeg uses): PQ for 16, HLG for 18, none for every code detection does
// not distinguish.
std::optional<std::string> transferFunctionForCode(int code);

struct ClipFormatDescription {
    // The log transfer function, when the reader knows one (absent otherwise).
    std::optional<std::string> logTransferFunction;
    // The transfer function: kTransferFunctionHLG, kTransferFunctionPQ or another text.
    std::optional<std::string> transferFunction;
};

struct ClipMetadataItem {
    // Key space and key joined: "mdta/com.apple.proapps.customgamma". Letter case
    // does not matter.
    std::optional<std::string> identifier;
    // An item of the iTunes key space whose key is a number is named through the clip's
    // keys table: its 1-based position in the "udta/meta" keys box.
    bool iTunesKeySpace = false;
    std::optional<std::int64_t> numericKey;
    // The item's text value; absent when it has none or it could not be read.
    std::optional<std::string> stringValue;
};

struct ClipTrackTiming {
    double naturalWidth = 0;   // stored picture size, before any rotation
    double naturalHeight = 0;
    double nominalFrameRate = 0;
    double durationSeconds = 0;
};

struct ClipFacts {
    std::size_t videoTrackCount = 0;
    // Of the one video track, in the reader's order.
    std::vector<ClipFormatDescription> formatDescriptions;
    std::vector<ClipMetadataItem> trackMetadata;
    // Of the whole file.
    std::vector<ClipMetadataItem> assetMetadata;
    // Absent when the reader could not load the track's size, rate and length.
    std::optional<ClipTrackTiming> timing;
};

}  // namespace kelmo
