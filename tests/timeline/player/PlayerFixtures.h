#pragma once
// Clips for the timeline player tests: frame-numbered movies written once per test
// into a scratch folder, and the cut frames the editor hands the player.
#include "platform/media/MediaAsset.h"
#include "records/Frame.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "timeline/player/TimelineProgram.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelmo::test {

// A frame-numbered clip of `frames` frames at `rate` frames a second.
inline ClipOptions numberedClip(int frames, int rate, int width = 320, int height = 240) {
    ClipOptions o;
    o.codec = ClipCodec::h264Lossless;
    o.frames = frames;
    o.rateNum = rate;
    o.width = width;
    o.height = height;
    o.gop = 10;
    return o;
}

inline Url writeClip(const ScratchFolder& folder, const std::string& name, const ClipOptions& options) {
    const std::string path = folder.pathOf(name);
    writeSyntheticClip(path, options);
    return Url::fromFilePath(path);
}

// The cut's frame: the clip record with the cut's source range as its trim.
inline Frame cutFrame(const Url& url, double start, double end) {
    Frame frame;
    frame.url = url;
    frame.trim = ClipRange{start, end};
    return frame;
}

// Opens clips as the player does, counting the opens per file.
struct CountingOpener {
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::map<std::string, int>> opens = std::make_shared<std::map<std::string, int>>();

    TimelineProgram::Opener opener() const {
        return [mutex = mutex, opens = opens](const Url& url, const CancellationToken& cancel) {
            {
                std::lock_guard lock(*mutex);
                ++(*opens)[url.lastPathComponent()];
            }
            MediaReadOptions options;
            options.cancellation = cancel;
            return MediaAsset::open(url, options);
        };
    }
    int count(const std::string& name) const {
        std::lock_guard lock(*mutex);
        const auto found = opens->find(name);
        return found == opens->end() ? 0 : found->second;
    }
};

}  // namespace kelmo::test
