/*
 * Connects cube lattices to the pixel engine's lookup kernel, either as a direct call or as a
 * pixel step that shares ownership of its lattice.
 */
#include "engine/cubes/CubeLookup.h"

#include "engine/cubes/Cube.h"
#include "platform/pixel/Kernels.h"

namespace kelmo {

void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t count,
                bool inUnitRange) {
    pixel::kernels::cubeLookup(lattice, dimension, r, g, b, count, inUnitRange);
}

void detail::cubeLookupBaseline(const float* lattice, int dimension, float* r, float* g, float* b,
                                std::size_t count) {
    using namespace pixel::kernels;
    at::cubeLookup(Level::v2, CubePath::loads, lattice, dimension, r, g, b, count);
}

CubeLookupOp::CubeLookupOp(std::shared_ptr<const CubeLattice> lattice, int dimension, bool unitInput)
    : lattice_(std::move(lattice)), dimension_(dimension), unitInput_(unitInput) {}

void CubeLookupOp::apply(const pixel::PixelSpan& pixels) const {
    // The kernel is given no lattice length, so a lattice too short for its dimension must stop
    // here; the pixels then stay unchanged.
    if (!lattice_ || lattice_->size() < Cube::entryCount(dimension_) * 4) return;
    pixel::kernels::cubeLookup(lattice_->data(), dimension_, pixels.r, pixels.g, pixels.b, pixels.count, unitInput_);
}

pixel::PixelOpPtr CubeLookupOp::withUnitInput() const {
    // Null means there is no other form to switch to: this step already skips the clamp.
    if (unitInput_) return nullptr;
    return std::make_shared<CubeLookupOp>(lattice_, dimension_, true);
}

}  // namespace kelmo
