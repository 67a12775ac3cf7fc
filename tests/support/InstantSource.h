#pragma once
// For tests of the studio and the views over it: items decoded at once, as a small
// grey picture standing for a large original.
#include "engine/sources/Source.h"
#include "records/FileKinds.h"
#include "records/Frame.h"

namespace kelmo::test {

// Reads every item as a `pictureWidth` × `pictureHeight` grey picture of a `width` ×
// `height` original; a clip (by its file name) lasts 10 s at 25 frames a second and is
// read at the asked position (0 … 1 of the clip).
inline auto instantSource(double width, double height, double pictureWidth, double pictureHeight) {
    return [=](const Frame& frame, double, double position) {
        Source source;
        source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, pictureWidth, pictureHeight});
        source.size = {width, height};
        if (isClipFile(frame.url.path())) {
            source.duration = 10;
            source.frameRate = 25;
            source.time = position * 10;
        }
        return source;
    };
}

}  // namespace kelmo::test
