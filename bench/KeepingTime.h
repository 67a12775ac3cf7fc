#pragma once
// What the keeping-time benchmark plays and listens with: 25 fps clips that flash white
// and beep once a second and carry their frame number as a bar code along the top
// (made by the ffmpeg program, 4K HEVC Main 10 with libx265 and 1080p H.264 with
// libx264, kept in the temporary folder), a sound output that pulls the player's
// sound at a device's pace on a thread of its own (the sound clock), and the reader of
// the bar code in a shown picture.
#include "PeerProcess.h"

#include "platform/media/AudioFeed.h"
#include "platform/media/AudioOutput.h"
#include "platform/pixel/Bitmap.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelmo::bench {

inline constexpr int kTimedRate = 25;
inline constexpr int kTimedSeconds = 12;
inline constexpr int kCodeBits = 9;  // frame numbers up to 511

enum class TimedClip { hevc4k, h264HD };

// Black band over the top tenth, then one white block per set bit of the frame number,
// and one always white after them; below the band the picture flashes white for the
// first frame of every second.
inline std::string timedPicture(int width, int height) {
    std::string graph = "gradients=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" +
                        std::to_string(kTimedRate) + ":n=5:speed=0.03:seed=7,format=yuv420p,noise=alls=30:allf=t+u," +
                        "drawbox=x=0:y=ih/10:w=iw:h=ih:t=fill:c=white:enable='eq(mod(n," +
                        std::to_string(kTimedRate) + "),0)',drawbox=x=0:y=0:w=iw:h=ih/10:t=fill:c=black";
    for (int bit = 0; bit <= kCodeBits; ++bit) {
        const std::string on = bit == kCodeBits ? "1" : "eq(mod(floor(n/" + std::to_string(1 << bit) + "),2),1)";
        graph += ",drawbox=x=iw*" + std::to_string(bit) + "/" + std::to_string(kCodeBits + 1) +
                 ":y=0:w=iw/" + std::to_string(kCodeBits + 1) + ":h=ih/10:t=fill:c=white:enable='" + on + "'";
    }
    return graph;
}

inline std::vector<std::string> timedClipCommand(TimedClip kind, const std::string& output) {
    const bool hevc = kind == TimedClip::hevc4k;
    std::vector<std::string> command = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
        timedPicture(hevc ? 3840 : 1920, hevc ? 2160 : 1080), "-f", "lavfi", "-i",
        "aevalsrc='if(lt(mod(t,1),0.05),0.8*sin(2*PI*1000*t),0)|if(lt(mod(t,1),0.05),0.8*sin(2*PI*1000*t),0)':s=48000",
        "-t", std::to_string(kTimedSeconds)};
    if (hevc)
        command.insert(command.end(), {"-c:v", "libx265", "-preset", "ultrafast", "-b:v", "60M", "-pix_fmt",
                                       "yuv420p10le", "-x265-params", "log-level=error:keyint=25", "-tag:v", "hvc1"});
    else
        command.insert(command.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-g", "25",
                                       "-pix_fmt", "yuv420p"});
    command.insert(command.end(), {"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                                   "-c:a", "aac", "-b:a", "192k", "-f", "mov", output});
    return command;
}

// The clip's path, or empty when the ffmpeg program could not make it.
inline const std::string& timedClip(TimedClip kind) {
    static std::mutex mutex;
    static std::string made[2];
    static bool tried[2] = {false, false};
    std::lock_guard lock(mutex);
    const int k = kind == TimedClip::hevc4k ? 0 : 1;
    if (!tried[k]) {
        tried[k] = true;
        made[k] = peerMadeFile("kelmo-media-bench", k == 0 ? "flash-4k25-hevc10" : "flash-1080p25-h264", ".mov",
                               [kind](const std::string& output) { return timedClipCommand(kind, output); });
    }
    return made[k];
}

// The frame number in a shown picture's bar code, or none when the code is not there
// (its always-white block is dark).
inline std::optional<int> readTimedCode(const pixel::Bitmap& picture) {
    const int y = picture.height() / 20;
    auto lit = [&](int bit) {
        const int x = int((bit + 0.5) * picture.width() / (kCodeBits + 1));
        const std::uint8_t* p = picture.row<std::uint8_t>(y) + 4 * x;
        return (int(p[0]) + p[1] + p[2]) > 3 * 128;
    };
    if (!lit(kCodeBits)) return std::nullopt;
    int number = 0;
    for (int bit = 0; bit < kCodeBits; ++bit) number |= int(lit(bit)) << bit;
    return number;
}

// A sound device on the steady clock: every 10 ms it takes 10 ms of sound from the
// feed, and its played position moves on steadily in between, as a device's does.
class PacedAudioOutput final : public AudioOutput {
public:
    ~PacedAudioOutput() override { stop(); }
    bool available() const override { return true; }
    bool start(std::shared_ptr<AudioFeed> feed) override {
        stop();
        running_ = true;
        pulled_ = 0;
        begun_ = std::chrono::steady_clock::now();
        thread_ = std::thread([this, feed] {
            std::vector<float> block(2 * kBlock);
            auto next = begun_;
            while (running_) {
                feed->read(block.data(), kBlock);
                pulled_ += kBlock;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        return true;
    }
    void stop() override {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    void setVolume(double) override {}
    std::optional<double> playedSeconds() const override {
        if (!running_) return std::nullopt;
        // The block being played out: the one taken last, a buffer's length behind.
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun_).count();
        const double taken = double(pulled_.load()) / AudioFeed::kSampleRate;
        return std::max(0.0, std::min(elapsed, taken) - kBlock / double(AudioFeed::kSampleRate));
    }

private:
    static constexpr std::size_t kBlock = 480;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> pulled_{0};
    std::chrono::steady_clock::time_point begun_;
    std::thread thread_;
};

}  // namespace kelmo::bench
