#pragma once
// A colour lookup table held in memory: a lattice of RGBA 32-bit float entries
// (red index fastest, then green, then blue; alpha 1 in every lattice we build).
// Cubes are immutable values: copies share one lattice.
//
// Built-in camera conversions carry a CameraTransform and no lattice; theirs is
// baked on demand per exposure offset (CameraTransform::cubeData).
#include "engine/cameras/CameraTransform.h"
#include "platform/core/Url.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/PixelOp.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace kelmo {

struct Cube {
    // Points per side: 2 to 65; 65 for baked 1D tables, the Winter look and the
    // built-in conversions.
    int dimension = 0;
    // The lattice, shared by every copy; null for the built-in conversions.
    std::shared_ptr<const CubeLattice> data;
    // Set only for the built-in conversions.
    std::optional<CameraTransform> transform;

    // The look filter of this cube, built on first use (Cube::filter). One per
    // loaded or built cube, shared by its copies.
    struct FilterCache {
        std::mutex lock;
        pixel::PixelOpPtr filter;  // none until first built
    };
    std::shared_ptr<FilterCache> cache = std::make_shared<FilterCache>();

    // Reads a .cube file (a 1D table baked to 65 points, or a complete 3D
    // lattice). Throws Problem with a finished sentence. Blocks on the disk.
    static Cube load(const Url& url);
    // Reads the built-in Winter look: a bare 65-point lattice of exactly
    // 4,394,000 bytes. Throws Problem.
    static Cube loadWinter(const Url& url);

    // Applying a cube to a picture (CubeApply.cpp). Both only build the recipe and
    // never fail; a cube without a complete lattice (and no transform) leaves the
    // picture unchanged.
    //
    // The look filter: the picture's values encoded in sRGB go through the lattice
    // and come back to the working space read as sRGB. The lookup step is built
    // once, under the cache's lock, and reused by every later call; callers need
    // not hold the lock themselves.
    pixel::Image filter(const pixel::Image& image) const;
    // The camera-conversion step of the develop chain. A built-in conversion bakes
    // its lattice for `exposureOffset` stops (none counts as 0) and runs
    // CameraTransform::apply. Any other cube looks up the values encoded in the
    // source colour space (the given space, else the picture's own; the shared
    // Rec.709 space when that is none or the working space) and returns to the
    // working space reading the result as Rec.709; the offset has no effect there.
    pixel::Image apply(const pixel::Image& image, std::optional<double> exposureOffset = std::nullopt,
                       const std::optional<pixel::ColorSpace>& sourceSpace = std::nullopt) const;
    // A lattice of dimension 2 to 65 holding dimension³ RGBA entries.
    bool hasCompleteLattice() const;

    static constexpr int kMaxDimension = 65;
    static constexpr std::size_t entryCount(int dimension) {
        return static_cast<std::size_t>(dimension) * dimension * dimension;
    }
    // Floats of a complete lattice of this cube's dimension.
    std::size_t floatCount() const { return entryCount(dimension) * 4; }
};

inline constexpr std::string_view kCubeFileRefused = "Choose a local .cube file smaller than 48 MB.";
inline constexpr std::string_view kWinterIncomplete = "The built-in Winter look is incomplete.";
// Largest .cube file read: one byte under 48 MB.
inline constexpr std::int64_t kCubeFileLimit = 47'999'999;
inline constexpr std::size_t kWinterBytes = 4'394'000;

}  // namespace kelmo
