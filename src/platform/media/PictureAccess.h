#pragma once
// Internal to the media layer: the FFmpeg frame behind a VideoPicture.
#include "platform/media/FFmpegSupport.h"
#include "platform/media/VideoPicture.h"

namespace kelmo::media {

struct PictureAccess {
    // Takes ownership of `frame`, whose planes are already set.
    static VideoPicture adopt(AVFrame* frame, int bitDepth);
    static AVFrame* frame(VideoPicture& picture);
};

}  // namespace kelmo::media
