// Tracks one radial mask through a clip from the command line, as the masks editor
// does, and prints the track.
//
//   kelmo-track CLIP --at SECONDS --center X,Y --radius R [--overlay OUT.png]
//
// X and Y are fractions of the displayed picture (0,0 top left), R a fraction of its
// shorter side. Prints one JSON object: the track as a project stores it ("track"),
// the mask's centre and radius at the anchor, and timings: the run's wall and
// process-CPU milliseconds, frames taken and milliseconds per taken frame. With
// --overlay it also writes a contact sheet of every 15th taken frame (the tracker's
// own grey proxy, as decoded) with the tracked circle drawn on it; an existing file
// is refused. A failure prints its sentence and exits with 1.
#include "engine/develop/MaskMotion.h"
#include "framing/MaskTrackerClip.h"
#include "framing/MaskTrackerProxy.h"
#include "framing/MaskTrackerRun.h"
#include "platform/core/Problem.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/Bitmap.h"
#include "platform/stills/StillEncoder.h"
#include "records/JsonWriter.h"
#include "records/LocalMask.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace kelmo;

namespace {

int usage() {
    std::fprintf(stderr, "usage: kelmo-track CLIP --at SECONDS --center X,Y --radius R [--overlay OUT.png]\n");
    return 2;
}

double cpuMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Every 15th taken frame as a tile, four across, each with the circle at its tracked place.
void writeOverlay(const std::string& out, const Frame& frame, const LocalMask& mask,
                  const MaskTracker::RunRecord& record) {
    std::vector<double> times = record.takenTimes;
    std::sort(times.begin(), times.end());
    std::vector<double> chosen;
    for (std::size_t i = 0; i < times.size(); i += 15) chosen.push_back(times[i]);
    if (chosen.empty()) return;
    const MaskTracker::OpenedClip clip = MaskTracker::openClip(frame, chosen.front(), CancellationToken::none());
    FrameReader reader(clip.asset, clip.track);
    const int columns = 4;
    std::vector<MaskTracker::Proxy> tiles;
    for (double t : chosen)
        tiles.push_back(MaskTracker::lumaProxy(reader.frameAt(MediaTime::fromSeconds(t)), t));
    const int tw = static_cast<int>(tiles.front().width), th = static_cast<int>(tiles.front().height);
    const int rows = static_cast<int>((tiles.size() + columns - 1) / columns);
    const int gap = 4;
    pixel::Bitmap sheet(columns * (tw + gap), rows * (th + gap), pixel::PixelFormat::RGBA8);
    std::memset(sheet.data(), 24, static_cast<std::size_t>(sheet.rowBytes()) * sheet.height());
    for (std::size_t n = 0; n < tiles.size(); ++n) {
        const MaskTracker::Proxy& p = tiles[n];
        const int ox = static_cast<int>(n % columns) * (tw + gap), oy = static_cast<int>(n / columns) * (th + gap);
        auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            if (x < 0 || y < 0 || x >= tw || y >= th) return;
            auto* px = reinterpret_cast<std::uint8_t*>(sheet.data() + (oy + y) * sheet.rowBytes()) + (ox + x) * 4;
            px[0] = r, px[1] = g, px[2] = b, px[3] = 255;
        };
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const std::uint8_t v = p.luma[y * tw + x];
                put(x, y, v, v, v);
            }
        const LocalMask at = resolved(mask, p.time);
        double u = 0, v = 0;
        clip.orientation.toSource.apply(at.centerX, at.centerY, u, v);
        const double cx = u * tw - 0.5, cy = v * th - 0.5;
        const double radius = at.radius * std::min(tw, th);
        for (int k = 0; k < 720; ++k) {
            const double a = k * M_PI / 360;
            for (int w = -1; w <= 1; ++w)
                put(static_cast<int>(std::lround(cx + (radius + w) * std::cos(a))),
                    static_cast<int>(std::lround(cy + (radius + w) * std::sin(a))), 42, 191, 255);
        }
        for (int d = -3; d <= 3; ++d) {
            put(static_cast<int>(std::lround(cx)) + d, static_cast<int>(std::lround(cy)), 255, 64, 64);
            put(static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy)) + d, 255, 64, 64);
        }
    }
    const int fd = ::open(out.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) throw Problem("Couldn’t write the overlay " + out + ".");
    const auto encoder = makePngEncoder();
    const auto sink = encoder->start(fd, {sheet.width(), sheet.height(), sheet.format()}, {});
    const bool ok = sink && sink->write(sheet.data(), sheet.rowBytes(), sheet.height()) && sink->finish();
    ::close(fd);
    if (!ok) {
        std::filesystem::remove(out);
        throw Problem("Couldn’t write the overlay " + out + ".");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string clipPath = argv[1], overlay;
    double at = NAN, x = NAN, y = NAN, radius = NAN;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (arg == "--at") at = std::strtod(value, nullptr);
        else if (arg == "--center") {
            if (std::sscanf(value, "%lf,%lf", &x, &y) != 2) return usage();
        } else if (arg == "--radius") radius = std::strtod(value, nullptr);
        else if (arg == "--overlay") overlay = value;
        else return usage();
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) return usage();
    try {
        Frame frame;
        frame.url = Url::fromFilePath(std::filesystem::absolute(clipPath).lexically_normal().string());
        LocalMask mask;
        mask.centerX = x;
        mask.centerY = y;
        mask.radius = radius;
        MaskTracker::RunRecord record;
        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = cpuMilliseconds();
        const LocalMask tracked = MaskTracker::track(mask, frame, at, nullptr, CancellationToken::none(), record);
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
        const double cpu = cpuMilliseconds() - cpu0;
        if (!overlay.empty()) writeOverlay(overlay, frame, tracked, record);

        JsonWriter out;
        out.beginObject();
        out.key("track");
        writeJson(out, *tracked.track);
        out.key("centerX");
        out.value(tracked.centerX);
        out.key("centerY");
        out.value(tracked.centerY);
        out.key("radius");
        out.value(tracked.radius);
        out.key("framesTaken");
        out.value(static_cast<std::uint64_t>(record.takenTimes.size()));
        out.key("wallMilliseconds");
        out.value(wall);
        out.key("cpuMilliseconds");
        out.value(cpu);
        out.key("millisecondsPerFrame");
        out.value(record.takenTimes.empty() ? 0.0 : wall / record.takenTimes.size());
        out.endObject();
        std::printf("%s\n", out.text().c_str());
        return 0;
    } catch (const Problem& problem) {
        std::fprintf(stderr, "%s\n", problem.what());
    } catch (const Cancelled&) {
        std::fprintf(stderr, "Cancelled.\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    }
    return 1;
}
