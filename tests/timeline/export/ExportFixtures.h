#pragma once
// What the timeline export tests share: synthetic clips in a scratch folder, a
// request of cuts over them, a steady clock driven by hand, and ffprobe's view of
// a written movie.
#include "delivery/SamplePump.h"
#include "platform/dispatch/Clock.h"
#include "support/BoxWriter.h"
#include "support/SyntheticClip.h"
#include "timeline/export/TimelineExporter.h"

#include <dirent.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kelmo::test {

// The pump clock on a ManualClock: sleeping moves the clock on.
class ManualPumpClock final : public Engine::PumpClock {
public:
    Clock::TimePoint now() const override { return clock.now(); }
    void sleepFor(Clock::Duration d) const override { clock.advance(d); }
    mutable ManualClock clock;
};

inline Frame cutOf(const Url& url, double start, double end) {
    Frame frame;
    frame.url = url;
    frame.trim = ClipRange{start, end};
    return frame;
}

inline TimelineExportRequest requestOf(std::vector<Frame> cuts, const Url& destination) {
    TimelineExportRequest request;
    request.muted.assign(cuts.size(), false);
    request.frames = std::move(cuts);
    request.destination = destination;
    return request;
}

// Every entry of a folder but "." and "..".
inline std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

// The output of a command line (tests only: the path is our own scratch folder).
inline std::string commandOutput(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    return out;
}

inline std::string ffprobe(const std::string& arguments, const std::string& path) {
    return commandOutput("ffprobe -v error " + arguments + " '" + path + "' 2>&1");
}

}  // namespace kelmo::test
