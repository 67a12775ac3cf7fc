/*
 * Turns the command line into one export request, runs it to the end and prints progress and the
 * time taken. Arguments are sorted first, then clips are probed to fill the request's cuts and a
 * plan, and layer and music are added if asked for. Failure can arrive as a thrown Problem or
 * inside the result, and both ways end in status 1.
 */
#include "ExportCommand.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Problem.h"
#include "timeline/export/TimelineExporter.h"
#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo::tool {

namespace {

Url urlOf(const std::string& path) { return Url::fromFilePath(std::filesystem::absolute(path).string()); }

}  // namespace

int runExportCommand(int argc, char** argv) {
    if (argc < 4 || std::string(argv[1]) != "export") return -1;
    TimelineExportRequest request;
    request.destination = urlOf(argv[2]);
    std::vector<Url> clips;
    std::optional<Url> layerClip, music;
    double bars = 0;
    // Options may stand anywhere among the clips. One that comes last without its value fails its
    // test and is taken as a clip path.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--layer" && i + 1 < argc) layerClip = urlOf(argv[++i]);
        else if (arg == "--music" && i + 1 < argc) music = urlOf(argv[++i]);
        else if (arg == "--bars" && i + 1 < argc) bars = std::atof(argv[++i]);
        else if (arg == "--long-edge" && i + 1 < argc) request.longEdge = std::atoi(argv[++i]);
        else clips.push_back(urlOf(arg));
    }
    try {
        TimelinePlan plan;
        for (const Url& url : clips) {
            Frame frame;
            frame.url = url;
            const TimelineMedia media = TimelineMedia::probe(frame);
            frame.trim = ClipRange{0, media.duration};
            request.frames.push_back(frame);
            // Kept in step with request.frames, one entry per cut.
            request.muted.push_back(false);
            // The first clip with a nonzero width sets the plan's size, and later clips leave it
            // alone.
            if (plan.size.width == 0) plan.size = media.size;
        }
        plan.cutCount = request.frames.size();
        plan.canvas.background = 0x203048;
        plan.canvas.bars = bars;
        if (layerClip) {
            Frame frame;
            frame.url = *layerClip;
            const TimelineMedia media = TimelineMedia::probe(frame);
            VideoLayer layer;
            layer.source = *layerClip;
            layer.offset = 1;
            layer.start = 0;
            // Source seconds, while offset is timeline seconds: a 2 s clip is used from 0 to 2 and
            // shows from 1 s to 3 s.
            layer.end = std::min(3.0, media.duration);
            layer.motion.pose = {0.75, 0.3, 0.35, 0, 1};
            plan.canvas.layers.push_back(layer);
            plan.frames[*layerClip] = frame;
        }
        // With neither a layer nor bars the request keeps the plan it was created with. The plan
        // is copied here, so changes to it belong above this line.
        if (layerClip || bars > 0) request.plan = plan;
        if (music) {
            const AudioAnalysis analysis = AudioAnalysis::analyze(*music);
            TimelineSound sound;
            sound.source = *music;
            // The song's length is all that is used of the analysis.
            sound.end = analysis.duration;
            sound.level.volume = 0.8;
            sound.level.fadeOut = 1;
            request.mix.sounds.push_back(sound);
        }
        const auto began = std::chrono::steady_clock::now();
        double shown = 0;
        const TimelineExportResult result = TimelineExporter::run(
            request,
            [&](double p) {
                // Prints after a step of at least 0.1 since the last printed value, and whenever p
                // is 1: 0.04, 0.11, 0.15, 0.22 prints 11 % and 22 %.
                if (p - shown >= 0.1 || p == 1) {
                    std::printf("  %3.0f %%\n", p * 100);
                    shown = p;
                }
            },
            CancellationToken());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // result.url is read only past this test; a cancelled run carries its own wording instead
        // of result.problem.
        if (!result) {
            std::fprintf(stderr, "%s\n", result.cancelled ? "cancelled" : result.problem.c_str());
            return 1;
        }
        std::printf("Movie exported: %s (%.2f s)\n", result.url->path().c_str(), seconds);
    } catch (const Problem& p) {
        std::fprintf(stderr, "%s\n", p.what());
        return 1;
    }
    return 0;
}

}  // namespace kelmo::tool
