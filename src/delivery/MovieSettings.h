#pragma once
// The encoder settings of an exported movie as plain values: the video settings of
// either container (also used by the timeline's movie export) and the one AAC
// setting of MP4 sound.
#include "platform/media/ColorTags.h"

#include <cstdint>
#include <string>

namespace kelmo::Engine {

struct VideoSettings {
    bool h264 = false;  // H.264 High (MP4), else HEVC Main 10 (MOV)
    std::int64_t width = 0;
    std::int64_t height = 0;
    // Primaries and matrix are always Rec. 709; the transfer is Rec. 709, or sRGB for
    // clips recorded as H.264.
    ColorTransfer transfer = ColorTransfer::bt709;
    std::int64_t bitRate = 0;   // average, bits a second
    double frameRate = 30;      // expected frames a second
    std::string profile;        // "H264_High_AutoLevel" or "HEVC_Main10_AutoLevel"
    double keyFrameIntervalSeconds = 0;  // H.264: at most 2 s between key frames; HEVC: 0 (the encoder's own)
    bool operator==(const VideoSettings&) const = default;
};

struct AudioSettings {
    std::string format = "aac";
    int sampleRate = 48000;
    int channels = 2;
    std::int64_t bitRate = 192000;
    bool operator==(const AudioSettings&) const = default;
};

// width × height × rate × 0.14 within 600,000 to 24,000,000 for H.264, × 0.24 within
// 4,000,000 to 240,000,000 for HEVC; a product that is not a number gives the lower
// bound; cut toward zero.
std::int64_t movieBitRate(bool h264, double width, double height, double frameRate);

// The settings for a movie of width × height (whole numbers) at `frameRate`.
VideoSettings videoSettings(bool h264, ColorTransfer transfer, double width, double height, double frameRate);

// Stereo AAC at 48 kHz and 192 kbit/s, made once and shared.
const AudioSettings& audioSettings();

// The encoder presets, chosen by measurement: a noisy 1920 × 1080 10-bit clip coded
// at the export's own bit rates. libx265 "medium" took 1.47 × the processor time of
// "fast" for 0.05 dB more PSNR, and "faster" saved only 3 %; libx264 "medium" took
// 1.25 × the time of "fast" and gave no better PSNR.
inline constexpr const char* kHEVCPreset = "fast";
inline constexpr const char* kH264Preset = "fast";

}  // namespace kelmo::Engine
