#pragma once
// The 4K camera clip the playback and trim benchmarks read: 300 frames (10 s at 30
// frames a second) of 3840 × 2160 HEVC Main 10 4:2:0 at about 100 Mbit/s, made by the
// ffmpeg program (libx265, one keyframe a second unless asked otherwise, a moving
// picture with texture and grain) on the first run and kept in the temporary folder
// for later runs.
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::bench {

inline constexpr int kRate = 30;
inline constexpr int kClipFrames = 300;

inline constexpr const char* kPicture =
    "gradients=s=3840x2160:r=30:n=5:speed=0.03:seed=7,format=yuv420p,eq=contrast=0.7:saturation=0.7,"
    "noise=alls=40:allf=u,gblur=sigma=0.8,scroll=h=0.0008:v=0.0005,noise=alls=5:allf=t+u,format=yuv420p10le";

// `keyint`: frames from one keyframe to the next (30: one a second).
inline std::vector<std::string> encodeCommand(const std::string& output, int keyint = 30) {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", kPicture,
            "-frames:v", std::to_string(kClipFrames), "-c:v", "libx265", "-preset", "ultrafast", "-b:v", "100M",
            "-x265-params", "log-level=error:keyint=" + std::to_string(keyint) + ":subme=1:sao=1:vbv-maxrate=100000:vbv-bufsize=100000",
            "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
            "-tag:v", "hvc1", "-f", "mov", output};
}

// The clip's path (with a keyframe every `keyint` frames), or empty when the ffmpeg
// program could not make it.
inline const std::string& clipPath(int keyint = 30) {
    static std::mutex mutex;
    static std::map<int, std::string> made;
    std::lock_guard lock(mutex);
    if (auto found = made.find(keyint); found != made.end()) return found->second;
    std::string& path = made[keyint];
    path = peerMadeFile("kelmo-media-bench", "camera-4k30-hevc10", ".mov",
                        [keyint](const std::string& output) { return encodeCommand(output, keyint); });
    return path;
}

inline bool haveClip(benchmark::State& state, int keyint = 30) {
    if (!clipPath(keyint).empty()) return true;
    state.SkipWithError("the ffmpeg program (with libx265) could not make the clip");
    return false;
}

}  // namespace kelmo::bench
