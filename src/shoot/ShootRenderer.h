#pragma once
// The renders of the Grade Shoot sheet: the large before/after pair of the focused
// shot and the small tile of each shot, each finished as an 8-bit sRGB bitmap on the
// calling (background) thread, so the main thread only shows it. The large render
// keeps one shot cached (its decoded picture and its before image), so moving
// Strength on the same shot develops only the after image again. Large renders run
// one at a time (a second caller waits); thumbnails never touch the cache.
#include "engine/develop/Looks.h"
#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace kelmo::shoot {

inline constexpr double kPreviewLongEdge = 1350;
inline constexpr double kTileLongEdge = 200;

class ShootRenderer {
public:
    using Loader = std::function<Source(const Frame&, double longEdge, double position,
                                                const CancellationToken&)>;
    // Develops a picture with a grade and renders it whole into 8-bit sRGB; none when
    // the render gives nothing.
    using Developer = std::function<std::optional<pixel::Bitmap>(
        const pixel::Image&, const Grade&, const Engine::CubeLibrary&, const std::vector<pixel::Image>& neighbours,
        double time)>;

    // The engine's loader and development, rasterised.
    ShootRenderer();
    ShootRenderer(Loader load, Developer develop);

    // (before, after). Throws the loading Problem, "Could not render the starting
    // grade." (cache untouched), "Could not render this preview." or Cancelled.
    std::pair<pixel::Bitmap, pixel::Bitmap> render(const Frame& shot, const Grade& grade,
                                                 const Engine::CubeLibrary& library, const CancellationToken& cancel);

    // A tile: the measured preview when given, else the shot loaded at 200. Neither
    // reads nor changes the cache; none when the render gives nothing.
    std::optional<pixel::Bitmap> thumbnail(const Frame& shot, const std::optional<pixel::Image>& preview,
                                          double previewTime, const Grade& grade,
                                          const Engine::CubeLibrary& library, const CancellationToken& cancel);

private:
    Loader load_;
    Developer develop_;
    std::mutex renderLock_;  // one large render at a time: they share the cache
    std::optional<Url> previous_;
    std::optional<Source> image_;
    std::optional<pixel::Bitmap> original_;
};

}  // namespace kelmo::shoot
