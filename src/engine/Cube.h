#pragma once
// A colour lookup table held in memory: a lattice of RGBA 32-bit float entries
// (red index fastest, then green, then blue; alpha 1 in every lattice we build).
// Cubes are immutable values: copies share one lattice.
//
// Built-in camera conversions carry a CameraTransform and no lattice; theirs is
// baked on demand per exposure offset (CameraTransform::cubeData).
#include "engine/CameraTransform.h"

#include <cstddef>
#include <memory>
#include <optional>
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

    // Applying a cube to a picture (the look filter with its lock-guarded
    // cache, and the camera-conversion apply step) belongs to the pixel engine
    // and is added to this record there.

    static constexpr int kMaxDimension = 65;
    static constexpr std::size_t entryCount(int dimension) {
        return static_cast<std::size_t>(dimension) * dimension * dimension;
    }
    // Floats of a complete lattice of this cube's dimension.
    std::size_t floatCount() const { return entryCount(dimension) * 4; }
};

}  // namespace kelmo
