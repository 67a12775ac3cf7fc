#pragma once
// The renders of the Grade Shoot sheet: the large before/after pair of the focused
// shot and the small tile of each shot. The large render keeps one shot cached (its
// decoded picture and its before image), so moving Strength on the same shot
// develops only the after image again. Calls on one renderer must not overlap:
// the sheet runs each renderer on a serial queue of its own.
#include "engine/develop/Looks.h"
#include "engine/sources/Source.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Image.h"
#include "records/Frame.h"

#include <functional>
#include <optional>
#include <utility>

namespace kelmo::shoot {

inline constexpr double kPreviewLongEdge = 1350;
inline constexpr double kTileLongEdge = 200;

class ShootRenderer {
public:
    using Loader = std::function<Source(const Frame&, double longEdge, double position,
                                                const CancellationToken&)>;
    // Develops a picture with a grade and renders it whole; none when the render fails.
    using Developer = std::function<std::optional<pixel::Image>(
        const pixel::Image&, const Grade&, const Engine::CubeLibrary&, const std::vector<pixel::Image>& neighbours,
        double time)>;

    // The engine's loader and development, rasterised.
    ShootRenderer();
    ShootRenderer(Loader load, Developer develop);

    // (before, after). Throws the loading Problem, "Could not render the starting
    // grade." (cache untouched), "Could not render this preview." or Cancelled.
    std::pair<pixel::Image, pixel::Image> render(const Frame& shot, const Grade& grade,
                                                 const Engine::CubeLibrary& library, const CancellationToken& cancel);

    // A tile: the measured preview when given, else the shot loaded at 200. Neither
    // reads nor changes the cache; none when the render gives nothing.
    std::optional<pixel::Image> thumbnail(const Frame& shot, const std::optional<pixel::Image>& preview,
                                          double previewTime, const Grade& grade,
                                          const Engine::CubeLibrary& library, const CancellationToken& cancel);

private:
    Loader load_;
    Developer develop_;
    std::optional<Url> previous_;
    std::optional<Source> image_;
    std::optional<pixel::Image> original_;
};

}  // namespace kelmo::shoot
