#pragma once
// Folding a camera conversion and the per-pixel steps after it into one lattice.
//
// A camera conversion looks up the picture's values encoded in its source space, and
// the lookup clamps them to the lattice's domain 0..1. Everything from there to the
// end of a run of per-pixel steps (exposure and balance, the tone curve, contrast,
// saturation, the look and its strength) is therefore a function of the clamped
// encoded value alone. Baking that function once per grade into one lattice turns
// the whole run into the encoding plus one lookup per pixel.
//
// The lattice is baked by running the same picture steps over a picture of lattice
// points, so a folded picture differs from the unfolded one only by interpolation
// between the points: it interpolates the steps' results where the unfolded recipe
// interpolates the conversion's. That is invisible where the steps are smooth (on a
// photograph, sliders alone stay within 2/1000 of a display value at 129 points) and
// strays by up to a few hundredths where they bend sharply inside one lattice cell:
// a look clipping values the sliders pushed past its range, strong contrast near
// black, colours far outside Rec.709 (where the conversion's own lattice strays from
// the exact conversion as much). Callers that need the step-by-step values ask for
// them (Folding::never, Develop.h). Baked lattices are kept in a shared cache by
// everything they depend on.
#include "engine/cubes/Cube.h"
#include "engine/develop/DevelopChain.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace kelmo::Engine {

// Points per side of a folded lattice. Both sizes put a fold point on every point of
// a built-in conversion's 65-point lattice, so a conversion followed only by steps
// that are linear folds exactly; the finer one halves the interpolation between.
inline constexpr int kFoldCoarse = 65;
inline constexpr int kFoldFine = 129;

// The lattice a picture of `pixels` folds into: the finer of the two whose bake costs
// less than developing that one picture step by step would (measured on the full
// grade: a bake of 65 points costs about what 400,000 pixels do, in processor time
// and in time waited; one of 129 points what 4,000,000 do), or 0 for none. `anySize`
// folds smaller pictures too, into 65 points.
int foldDimension(double pixels, bool anySize = false);
inline constexpr double kFoldCoarsePixels = 400'000;
inline constexpr double kFoldFinePixels = 4'000'000;

// The fold pass over a chain without neutral steps: the camera conversion and the
// run of steps right after it that may fold (up to the first that may not) become one
// FoldedConversion step, its lattice of `dimension` points per side (kFoldCoarse or
// kFoldFine) from the cache or baked now. The chain is left as it is, and the result
// is false, when it has no conversion that can fold, no step after it that may, or
// `dimension` is 0. `picture` is what the chain will be rendered onto (only its
// colour space is read).
bool foldConversion(DevelopChain& chain, const pixel::Image& picture, int dimension);

// What a folded lattice depends on.
struct FoldRecipe {
    // The grade's camera cube: a built-in conversion or a complete lattice.
    const Cube* conversion = nullptr;
    // The built-in conversion's exposure offset in stops (no effect on lattices).
    double exposureOffset = 0;
    // The folded steps after the conversion, in chain order.
    DevelopChain steps;
    // Points per side of the folded lattice: kFoldCoarse or kFoldFine.
    int dimension = kFoldCoarse;
    // The colour space the picture carries (a conversion used as a look reads it).
    std::optional<pixel::ColorSpace> pictureSpace;
};

// A baked fold: dimension³ RGBA float entries, red index fastest, then green, then
// blue (the layout of Cube data). Its memory is written once by the bake and never
// zeroed first: for 129 points, zeroing 34 MB would cost as much as the bake.
struct FoldedLattice {
    int dimension = 0;
    std::shared_ptr<float[]> values;
};

// Whether `cube` as a grade's conversion can be folded: it clamps its input, which a
// built-in conversion and a complete lattice do.
bool canFold(const Cube& cube);

// The folded lattice, from the cache or baked now on the shared pool and stored.
// Null when the conversion cannot be folded.
std::shared_ptr<const FoldedLattice> foldedLattice(const FoldRecipe& recipe);

// `image` encoded as the conversion reads it (the given source space, else the
// picture's own, with the conversion's fallback), looked up in `lattice`.
pixel::Image applyFolded(const pixel::Image& image, const Cube& conversion,
                         const std::optional<pixel::ColorSpace>& sourceSpace,
                         std::shared_ptr<const FoldedLattice> lattice);

// The shared cache of folded lattices: the most recently used, by recipe, up to a total
// size (two fine lattices and a few coarse ones). A recipe matches an entry when its
// cubes are the very ones the entry was baked from (a reloaded LUT is a new cube) and
// its folded steps are the same steps with the same values. Safe on any
// thread; two threads missing the same recipe both bake, and the later store
// replaces the earlier, identical lattice.
class FoldCache {
public:
    static constexpr std::size_t kCostLimit = 0x5000000;  // 83,886,080 bytes

    explicit FoldCache(std::size_t costLimit = kCostLimit);
    ~FoldCache();
    FoldCache(const FoldCache&) = delete;
    FoldCache& operator=(const FoldCache&) = delete;

    static FoldCache& shared();

    std::shared_ptr<const FoldedLattice> find(const FoldRecipe& recipe);
    void store(const FoldRecipe& recipe, std::shared_ptr<const FoldedLattice> lattice);

    // Bytes of a lattice of `dimension` points per side.
    static std::size_t cost(int dimension);

    std::size_t count() const;
    std::size_t totalCost() const;
    // Lattices stored since the cache was made (for tests and benchmarks).
    std::size_t stores() const;
    void clear();

private:
    struct Entry;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo::Engine
