/*
 * Derives the encoder settings from the codec choice, picture size and frame rate, with the bit
 * rate growing with pixels per second between fixed bounds.
 */
#include "delivery/MovieSettings.h"

#include <algorithm>
#include <cmath>

namespace kelmo::Engine {

std::int64_t movieBitRate(bool h264, double width, double height, double frameRate) {
    const double factor = h264 ? 0.14 : 0.24;
    const double low = h264 ? 600'000 : 4'000'000, high = h264 ? 24'000'000 : 240'000'000;
    const double product = width * height * frameRate * factor;
    // std::clamp would hand NaN through, and converting that to an integer is undefined.
    if (std::isnan(product)) return std::int64_t(low);
    // H.264 at 3840 × 2160 and 30 frames a second works out near 34.8 million, so it is held to
    // 24,000,000.
    return std::int64_t(std::trunc(std::clamp(product, low, high)));
}

VideoSettings videoSettings(bool h264, ColorTransfer transfer, double width, double height, double frameRate) {
    VideoSettings s;
    s.h264 = h264;
    s.width = std::int64_t(width);
    s.height = std::int64_t(height);
    s.transfer = transfer;
    s.bitRate = movieBitRate(h264, width, height, frameRate);
    s.frameRate = frameRate;
    s.profile = h264 ? "H264_High_AutoLevel" : "HEVC_Main10_AutoLevel";
    s.keyFrameIntervalSeconds = h264 ? 2 : 0;
    return s;
}

const AudioSettings& audioSettings() {
    static const AudioSettings settings;
    return settings;
}

}  // namespace kelmo::Engine
