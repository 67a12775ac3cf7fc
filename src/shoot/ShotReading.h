#pragma once
// Measuring one shot: the library checks, a photo through the develop engine at
// 512 pixels, a clip through its sampled frames, each picture read by the meter of
// its look-free development with a warmth probe, and the tile preview.
#include "engine/develop/Looks.h"
#include "engine/meter/Meter.h"
#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "shoot/ShootGrade.h"

#include <functional>
#include <optional>

namespace kelmo::shoot {

using Engine::CubeLibrary;

inline constexpr const char* kMissingCameraLUTMessage = "Restore the missing camera LUT.";
inline constexpr const char* kMissingCreativeLUTMessage = "Restore the missing creative LUT.";
inline constexpr const char* kNoShotsMessage = "Select photos or clips to grade.";

// The services measuring uses; standard() gives the engine's and the frame
// analysis of the assisted-grading layer. Tests replace single ones.
struct MeasureServices {
    // The frame analysis of a picture under the shot's full grade at a time.
    std::function<VisualGrade(const pixel::Image&, const Grade&, const CubeLibrary&, double time,
                              const CancellationToken&)>
        analyze;
    // The meter of the picture developed with a (look-free) grade at a time.
    std::function<Engine::Meter(const pixel::Image&, const Grade&, const CubeLibrary&, double time)> meterDeveloped;
    // A photo loaded at a long edge.
    std::function<pixel::Image(const Frame&, double longEdge, const CancellationToken&)> loadPhoto;
    // The tile preview of a picture.
    std::function<std::optional<pixel::Image>(const pixel::Image&)> tilePreview;

    // VisualGrade::analyze, the engine's meter and loader, and tilePreview.
    static MeasureServices standard();
};

// The picture scaled to a long edge of at most 200 and rasterised as half floats,
// so the decoded picture can go; none when the render fails.
std::optional<pixel::Image> tilePreview(const pixel::Image& picture);

// One picture read: the meter of its look-free development and, for a reliable
// meter with |warmth| > 0.55, whether a warmth step of ∓8 moves it as it should.
Reading readPicture(const VisualGrade& analysis, const pixel::Image& picture, const Grade& grade,
                    const CubeLibrary& library, double time, const MeasureServices& services);

// The library sentence that stops a shot before anything is loaded, if any.
std::optional<std::string> missingLibraryEntry(const Grade& grade, const CubeLibrary& library);

// Measures one shot. Every failure but cancellation becomes the result's error.
ShotResult readShot(const Frame& frame, const CubeLibrary& library, bool wantsPreview,
                    const MeasureServices& services, const CancellationToken& cancel);

}  // namespace kelmo::shoot
