#pragma once
// The numbers that synthetic clips paint on their frames, read back from a movie.
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "support/SyntheticClip.h"

#include <optional>
#include <string>
#include <vector>

namespace kelmo::test {

// The frame numbers of every frame of the movie, read from its pictures shown as the
// movie asks, then turned by `turn`.
inline std::vector<int> frameNumbers(const std::string& path, const TrackTransform& turn = {}) {
    const MediaAsset asset = MediaAsset::open(Url::fromFilePath(path));
    FrameReader reader(asset, *asset.firstVideoTrack());
    reader.startReading();
    std::vector<int> numbers;
    while (std::optional<DecodedFrame> frame = reader.nextFrame()) {
        ConversionOptions options;
        options.orientation = asset.firstVideoTrack()->preferredTransform;
        const FloatRGBABuffer shown = convertFrame(*frame, options);
        numbers.push_back(turn.isIdentity() ? readFrameNumber(shown) : readFrameNumber(orientPicture(shown, turn)));
    }
    return numbers;
}

}  // namespace kelmo::test
