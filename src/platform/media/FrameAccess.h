#pragma once
// Internal to the media layer: the FFmpeg frame behind a DecodedFrame.
#include "platform/media/DecodedFrame.h"
#include "platform/media/FFmpegSupport.h"

namespace kelmo::media {

struct FrameAccess {
    // Takes a new reference to `frame`. `fallback` gives the tags the frame leaves
    // unspecified; `duration` is used when the frame states none.
    static DecodedFrame make(const AVFrame* frame, AVRational timeBase, const ColorTags& fallback,
                             MediaTime duration);
    static const AVFrame* frame(const DecodedFrame& decoded);
};

}  // namespace kelmo::media
