/*
 * Turns a clip into the plain values camera detection works on. The URL overload opens the clip
 * and passes it to the asset overload, which converts formats, metadata and timing through the
 * small helpers here. Exceptions raised while opening or reading end in the URL overload as an
 * empty result; the asset overload lets them through.
 */
#include "engine/cameras/ClipFactsFromAsset.h"

#include <cmath>

namespace kelmo {

namespace {

std::vector<ClipMetadataItem> clipMetadata(const std::vector<MetadataItem>& items) {
    std::vector<ClipMetadataItem> out;
    out.reserve(items.size());
    for (const auto& item : items) out.push_back(clipMetadataItem(item));
    return out;
}

ClipFormatDescription formatDescription(const MediaTrack& track) {
    ClipFormatDescription description;
    description.logTransferFunction = track.logTransferFunction;
    // The platform identifier of the tagged transfer function ("ITU_R_709_2",
    // "SMPTE_ST_2084_PQ", "ITU_R_2100_HLG", ...); none when untagged.
    description.transferFunction = track.colors.transferIdentifier();
    return description;
}

// NaN and infinities become 0, the value ClipTrackTiming starts with.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

ClipMetadataItem clipMetadataItem(const MetadataItem& item) {
    ClipMetadataItem out;
    out.identifier = item.identifier();
    out.stringValue = item.stringValue;
    return out;
}

ClipFacts clipFacts(const MediaAsset& asset) {
    ClipFacts facts;
    const std::vector<const MediaTrack*> video = asset.tracks(MediaKind::video);
    // Formats are gathered from every video track, but track metadata and timing from the first
    // one alone.
    facts.videoTrackCount = video.size();
    for (const MediaTrack* track : video) facts.formatDescriptions.push_back(formatDescription(*track));
    facts.assetMetadata = clipMetadata(asset.metadata());
    // Without a video track, timing stays absent and trackMetadata empty.
    if (!video.empty()) {
        // Detection reads only the one video track; with several it gives none anyway.
        const MediaTrack& track = *video.front();
        facts.trackMetadata = clipMetadata(track.metadata);
        ClipTrackTiming timing;
        timing.naturalWidth = finiteOrZero(track.naturalSize.width);
        timing.naturalHeight = finiteOrZero(track.naturalSize.height);
        timing.nominalFrameRate = finiteOrZero(track.nominalFrameRate);
        timing.durationSeconds = track.timeRange.duration.isNumeric() ? track.timeRange.duration.seconds() : 0;
        facts.timing = timing;
    }
    return facts;
}

std::optional<ClipFacts> clipFacts(const Url& clip, const CancellationToken& cancel) {
    // A token cancelled beforehand saves opening the file.
    if (cancel.isCancelled()) return std::nullopt;
    try {
        MediaReadOptions options;
        options.cancellation = cancel;
        return clipFacts(MediaAsset::open(clip, options));
    } catch (...) {
        // Refused, unreadable or cancelled: detection treats all of them as no clip.
        return std::nullopt;
    }
}

}  // namespace kelmo
