#pragma once
// The LUT browser's pictures: every candidate LUT as a small tile rendered on the
// current shot, and the selected one as a large preview, each in one of two roles: as
// the camera input (replacing the shot's conversion, at full strength) or as the look
// (at a strength). The pictures are what the develop chain gives for the grade that
// applying the LUT would give (gradeApplyingLUT, the apply command's own operation).
//
// LUTPreviews prepares the shot once and is read-only afterwards, so any task may use
// it. Tiles render on three lanes and the large preview on one detail renderer; each
// serves one request at a time (a lane's cube and tile caches are its own) and has a
// serial queue for the work posted to it. Every operation checks its cancellation
// token at each step and throws Cancelled when it was cancelled.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/cubes/Cube.h"
#include "platform/core/CostCache.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "projects/GradeSnapshot.h"
#include "projects/LUTOption.h"

namespace kelmo {

class LUTPreviews;

// Reads a .cube file (Cube::load unless a caller says otherwise); throws its Problem.
using CubeLoader = std::function<Cube(const Url&)>;

// A tile renderer with its caches: cubes read from files (24 MiB of lattices) and
// rendered tiles (10 MiB of pixels), each dropping its least recently used entries.
class LUTLane {
public:
    static constexpr std::size_t kCubeCostLimit = 25'165'824;
    static constexpr std::size_t kTileCostLimit = 10'485'760;

    explicit LUTLane(std::string queueName);

    // The tile of the option in a role (`asInput`: camera input, else look at full
    // strength) on the previews' shot, 8-bit RGBA sRGB. Cached by role and option.
    // Throws the cube's and gradeApplyingLUT's Problem, "Couldn’t render this LUT.",
    // Cancelled; a failed tile is not cached.
    pixel::Bitmap tile(const LUTOption& option, bool asInput, const LUTPreviews& previews,
                       const CancellationToken& cancel);
    // The option's cube: the shot's library cube under lookName's name when it is the
    // option's (an option with a file takes it only when it was read from that file),
    // else the file's, read once and cached; none for a look without a file or cube.
    std::optional<Cube> cube(const LUTOption& option, const LUTPreviews& previews, const CancellationToken& cancel);

    // The serial queue that the lane's posted work runs on.
    Executor& queue() const { return *queue_; }

private:
    std::optional<Cube> cubeServing(const LUTOption& option, const LUTPreviews& previews,
                                    const CancellationToken& cancel);

    std::mutex serving_;
    CostCache<Url, Cube> cubes_{kCubeCostLimit};
    CostCache<std::string, pixel::Bitmap> tiles_{kTileCostLimit};
    std::shared_ptr<QueueExecutor> queue_;
};

class LUTPreviews {
public:
    static constexpr int kLaneCount = 3;
    static constexpr double kThumbnailEdge = 320;
    static constexpr double kCameraTileEdge = 360;

    // A large preview: the picture (8-bit RGBA sRGB at the source's resolution) and
    // the cube that made it, if any.
    struct Result {
        pixel::Bitmap image;
        std::optional<Cube> cube;
    };

    // Prepares the shot: `original` (the source, or its temporal denoise when the grade
    // asks for it and neighbours are there), `base` (developed without the look),
    // `thumbnailBase` (base at 320 pixels) and the two comparison pictures. Throws
    // "Couldn’t prepare this frame.", "Couldn’t prepare a comparison for this frame." or
    // Cancelled. `loader` reads the LUT files (Cube::load when empty).
    LUTPreviews(GradeSnapshot shot, const CancellationToken& cancel, CubeLoader loader = {});
    LUTPreviews(const LUTPreviews&) = delete;
    LUTPreviews& operator=(const LUTPreviews&) = delete;

    const GradeSnapshot& shot() const { return shot_; }
    const pixel::Image& original() const { return original_; }
    const pixel::Image& base() const { return base_; }
    const pixel::Image& thumbnailBase() const { return thumbnailBase_; }
    // thumbnailBase without and with the shot's own look at its strength.
    const pixel::Bitmap& neutral() const { return neutral_; }
    const pixel::Bitmap& before() const { return before_; }

    // The lane that serves an option's tiles and cube: always the same one for it.
    LUTLane& lane(const LUTOption& option) const;
    static std::size_t laneIndex(const LUTOption& option);

    // The large preview of the option in a role at a strength (1 as camera input). The
    // cube of the last large preview is reused for the same option; another option's
    // comes from its lane. Throws as a tile does.
    Result detail(const LUTOption& option, bool asInput, double strength, const CancellationToken& cancel) const;
    // The serial queue of the large previews.
    Executor& detailQueue() const { return *detail_->queue; }

    // The option rendered with `cube` in a role: as camera input the whole develop chain
    // on `original` (360 pixels for a thumbnail) with the cube as its conversion, as a
    // look only the look at `strength` on `thumbnailBase` or `base`.
    pixel::Bitmap render(const LUTOption& option, const std::optional<Cube>& cube, bool asInput, bool thumbnail,
                         double strength, const CancellationToken& cancel) const;

    // Reads a LUT file through the previews' loader.
    Cube loadCube(const Url& url) const { return loader_(url); }

private:
    struct Detail {
        std::mutex serving;
        std::optional<std::pair<LUTOption, std::optional<Cube>>> last;
        std::shared_ptr<QueueExecutor> queue;
    };

    GradeSnapshot shot_;
    CubeLoader loader_;
    pixel::Image original_, base_, thumbnailBase_;
    pixel::Bitmap neutral_, before_;
    std::array<std::unique_ptr<LUTLane>, kLaneCount> lanes_;
    std::unique_ptr<Detail> detail_;
};

inline constexpr const char* kFramePreparationFailed = "Couldn’t prepare this frame.";
inline constexpr const char* kComparisonFailed = "Couldn’t prepare a comparison for this frame.";
inline constexpr const char* kLUTRenderFailed = "Couldn’t render this LUT.";

}  // namespace kelmo
