#pragma once
// What the studio tests that work on files share: a flat grey picture for any item,
// and a studio on a hand-driven main executor beside a scratch folder.
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/BoxWriter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kelmo::test {

// A flat grey picture of at most 300 × 200 pixels, as if from a 3,000 × 2,000 original.
inline Source greySource(const Frame&, double longEdge, double position) {
    double w = std::min(longEdge > 0 ? longEdge : 300.0, 300.0), h = w * 2 / 3;
    Source source;
    source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, w, h});
    source.size = {3000, 2000};
    source.time = position;
    return source;
}

// A studio's environment for tests: the main executor given, every item read as a grey
// picture, no RAW previews, four processors and 8 GB of memory; user defaults only
// when `defaults` is given.
inline StudioEnvironment greyEnvironment(MainExecutor& main, UserDefaults* defaults = nullptr) {
    StudioEnvironment environment{&main, defaults != nullptr, defaults, 8'000'000'000ull};
    environment.activeProcessors = 4;
    environment.loader = greySource;
    environment.rawPreview = [](const Url&, int) -> std::optional<pixel::Bitmap> { return std::nullopt; };
    return environment;
}

// A flat grey picture of 64 × 48 pixels.
inline Source flatPicture(double grey = 0.2) {
    Source s;
    s.image = pixel::Image::constant({grey, grey, grey, 1}).cropped({0, 0, 64, 48});
    return s;
}

// The same picture with the timing a ten-second clip at 25 frames a second reports.
inline Source flatClip(double grey = 0.2) {
    Source s = flatPicture(grey);
    s.duration = 10;
    s.frameRate = 25;
    return s;
}

// A studio on `main` whose items `names` (below `folder`) decode through `loader`,
// its first shot's picture published before it is returned.
inline std::unique_ptr<Studio> studioShowing(ManualMainExecutor& main, PreviewCache::Loader loader,
                                             const std::vector<std::string>& names,
                                             const std::string& folder = "/s/") {
    StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
    environment.loader = std::move(loader);
    auto studio = std::make_unique<Studio>(environment);
    Session session;
    for (const auto& name : names) session.items.push_back(Frame{Url::fromFilePath(folder + name)});
    studio->replaceSession(session);
    studio->reconcilePreviews();
    main.runUntil([&] { return studio->preview().has_value(); });
    return studio;
}

// A base for fixtures, whose constructor makes the studio with the environment it
// needs. The studio is destroyed first, before the folder and the main executor.
struct ScratchStudio {
    ManualMainExecutor main;
    ScratchFolder scratch;
    std::filesystem::path root{scratch.path()};
    std::unique_ptr<Studio> studio;

    // Writes the file below the root, making the folders it names.
    Url file(const std::string& relative, const std::string& bytes = "x") {
        std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return Url::fromFilePath(path.string());
    }
    // A working set of `count` items named "/set/IMG_N.jpg", its previews requested.
    void openSet(std::size_t count) {
        Session session;
        for (std::size_t i = 0; i < count; ++i)
            session.items.push_back(Frame{Url::fromFilePath("/set/IMG_" + std::to_string(i) + ".jpg")});
        studio->replaceSession(std::move(session));
        studio->reconcilePreviews();
    }
};

}  // namespace kelmo::test
