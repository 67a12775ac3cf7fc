#pragma once
// Trilinear lookup of colours in a cube lattice, as a per-pixel step of the pixel
// engine, so it fuses with the colour conversions around it into one pass. The loop
// itself is the pixel engine's kernel (pixel::kernels::cubeLookup), built for every
// instruction-set level.
//
// Each colour channel is clamped to the lattice's domain 0..1 (a value that is not a
// number counts as 0), scaled to lattice coordinates and interpolated between the
// eight surrounding entries. The lattice is read in place: dimension³ RGBA float
// entries, red index fastest, then green, then blue. Only colour is looked up; alpha
// passes through unchanged (every lattice we build has alpha 1).
#include "engine/cameras/CameraTransform.h"
#include "platform/pixel/PixelOp.h"

#include <cstddef>
#include <memory>

namespace kelmo {

// Looks up `count` pixels held in three planes, in place. `lattice` holds
// dimension³ × 4 floats, dimension 2 or more (cube files and camera conversions stop at
// 65; the develop chain's folded lattices use 129), with the level and path the loader
// picked for this processor.
// `inUnitRange`: every value is known to lie in 0..1 already (an encoding for the
// lookup wrote it), so the clamp is left out, to the same bits.
void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t count,
                bool inUnitRange = false);

namespace detail {
// The lookup with the baseline instruction set only (x86-64-v2, loads), whatever the
// processor offers.
void cubeLookupBaseline(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t count);
}  // namespace detail

// The same lookup as one pixel step. It keeps the lattice alive for as long as a
// picture refers to the step.
class CubeLookupOp final : public pixel::PixelOp {
public:
    // `unitInput`: the form for colour in 0..1 (PixelOp::withUnitInput).
    CubeLookupOp(std::shared_ptr<const CubeLattice> lattice, int dimension, bool unitInput = false);
    void apply(const pixel::PixelSpan& pixels) const override;
    pixel::PixelOpPtr withUnitInput() const override;

    int dimension() const { return dimension_; }
    const std::shared_ptr<const CubeLattice>& lattice() const { return lattice_; }

private:
    std::shared_ptr<const CubeLattice> lattice_;
    int dimension_;
    bool unitInput_;
};

}  // namespace kelmo
