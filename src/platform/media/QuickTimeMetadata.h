#pragma once
// A bounded walk of a QuickTime / ISO-BMFF file's movie box that collects the
// metadata items of the movie and of each track: "meta" boxes with their keys
// table and item list (in the movie box, its user data and the tracks'), and the
// classic "©xyz" text atoms of user data. It also notes data references to media
// outside the file. FFmpeg folds these into one dictionary
// without their key spaces, so they are read here directly.
#include "platform/media/BoxWalker.h"
#include "platform/media/MetadataItem.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace kelmo {

struct QuickTimeMetadata {
    std::vector<MetadataItem> movie;
    // By track ID (the "tkhd" track number).
    std::map<std::uint32_t, std::vector<MetadataItem>> tracks;
    // True when a track's data reference points outside the file (an entry without
    // the self-contained flag): its media lives in another file or at a location.
    bool externalData = false;
};

struct QuickTimeMetadataLimits {
    std::size_t maxBoxes = 8192;                       // box headers visited in all
    int maxDepth = 12;
    std::uint64_t maxMetaBoxBytes = 32u << 20;         // larger meta / text boxes are skipped
    std::uint64_t maxValueBytes = 16u << 20;           // larger values are marked tooLarge
};

// Never throws for malformed input: boxes that do not parse are skipped.
QuickTimeMetadata readQuickTimeMetadata(const ReadAt& readAt, std::uint64_t fileSize,
                                        const QuickTimeMetadataLimits& limits = {});

}  // namespace kelmo
