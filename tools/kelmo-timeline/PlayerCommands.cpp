/*
 * Walks a timeline player through load, play, pause and a seek with a new plan, saving the picture
 * it shows after each stage. The player's work for the main thread waits in a manual executor, so
 * it advances only while the drive loop runs pending tasks and ticks. Each stage therefore has the
 * same order: give the command, drive for a while, then save.
 */
#include "PlayerCommands.h"

#include "PngFile.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/media/MediaAsset.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/TimelinePlayback.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace kelmo::tool {

namespace {

// Runs the main thread's tasks and a tick every 16 ms until `done` or `limit` seconds.
template <class Done>
void drive(ManualMainExecutor& main, TimelinePlayback& player, Done done, double limit) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!done() && std::chrono::steady_clock::now() < end) {
        main.runPending();
        player.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // Picks up tasks that arrived during the last tick or sleep, so the caller sees their effect.
    // It also runs when done() held from the start.
    main.runPending();
}

void save(const TimelinePlayback& player, const std::string& folder, const std::string& name) {
    // A missing picture is printed with the player's issue and does not stop the run, so later
    // stages still get their turn.
    if (!player.image()) {
        std::printf("  %-14s no picture (%s)\n", name.c_str(), player.issue().value_or("no message").c_str());
        return;
    }
    writePng(*player.image(), folder + "/" + name);
    std::printf("  %-14s %d × %d at %s%s\n", name.c_str(), player.image()->width(), player.image()->height(),
                TimelineDraft::timecode(player.time(), true).c_str(),
                player.issue() ? (" — " + *player.issue()).c_str() : "");
}

}  // namespace

int runPlayerCommand(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) != "play") return -1;
    if (argc < 4) {
        // Status 2 rather than -1, since main would otherwise go on and take "play" for a clip.
        std::fprintf(stderr, "usage: kelmo-timeline play OUT_FOLDER CLIP...\n");
        return 2;
    }
    try {
        const std::string folder = argv[2];
        std::filesystem::create_directories(folder);
        std::vector<Frame> frames;
        for (int i = 3; i < argc; ++i) {
            Frame frame;
            frame.url = Url::fromFilePath(std::filesystem::absolute(argv[i]).string());
            frame.trim = ClipRange{0, MediaAsset::open(frame.url).duration().seconds()};
            frames.push_back(frame);
        }
        TimelinePlan plan;
        plan.canvas.bars = 0.1;
        plan.size = {1280, 720};
        plan.canvas.width = 1280;
        plan.canvas.height = 720;
        // The argument check leaves at least one frame, and a single clip serves as both cut and
        // layer.
        const Frame& layered = frames.size() > 1 ? frames[1] : frames[0];
        VideoLayer layer;
        layer.source = layered.url;
        layer.offset = 1;
        layer.start = 0;
        // The dereference relies on the loop above having set every trim. A 1.2 s clip ends the
        // layer at 1.2, so it shows from 1 s to 2.2 s.
        layer.end = std::min(2.0, layered.trim->end);
        layer.motion.pose = {0.78, 0.3, 0.35, 0, 1};
        plan.canvas.layers.push_back(layer);
        plan.frames[layered.url] = layered;
        plan.cutCount = frames.size();

        // Declared before the player that uses it, so it is destroyed after it.
        ManualMainExecutor main;
        TimelinePlayback::Options options;
        options.clock = &Clock::system();
        TimelinePlayback player(main, options);
        // No plan is passed yet, so the pictures up to the pause have no layer or bars.
        player.load(frames, {}, {}, std::nullopt, nullptr, 0);
        drive(main, player, [&] { return player.image() || player.issue(); }, 20);
        save(player, folder, "loaded.png");
        player.togglePlayback();
        const auto began = std::chrono::steady_clock::now();
        // Both waits below count from the start of playback, so time spent saving the first
        // picture is part of the 3 s and does not delay the second.
        auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
        drive(main, player, [&] { return since() >= 0.5; }, 5);
        save(player, folder, "played-0.5.png");
        drive(main, player, [&] { return since() >= 3; }, 5);
        save(player, folder, "played-3.png");
        std::printf("  %d frames published, %d ticks found one in flight\n", player.publishedFrames(),
                    player.skippedTicks());
        player.togglePlayback();
        // The condition is never met, so this drives for the full second and gives the still after
        // the pause time to arrive.
        drive(main, player, [&] { return false; }, 1);
        save(player, folder, "paused.png");
        player.setPlan(plan);
        // 1.5 s lies inside the layer's span, which starts at 1 s, so a layer clip longer than
        // half a second is on screen here.
        player.seek(1.5);
        drive(main, player, [&] { return false; }, 2);
        save(player, folder, "layered.png");
        return 0;
    } catch (const Problem& problem) {
        std::fprintf(stderr, "%s\n", problem.what());
        return 1;
    }
}

}  // namespace kelmo::tool
