#include "engine/develop/DevelopFold.h"

#include "engine/cameras/CameraTransform.h"
#include "engine/cubes/CubeApply.h"
#include "engine/cubes/CubeLookup.h"
#include "platform/core/LargeBlocks.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Half.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <list>
#include <mutex>
#include <vector>

namespace kelmo::Engine {
namespace {

// Memory for a bake's buffers, not zeroed, aligned to 2 MB and marked for huge pages:
// a fine bake first touches 51 MB, which in ordinary pages would cost some twelve
// thousand page faults, in huge pages a few dozen.
template <typename T>
std::shared_ptr<T[]> bakeBuffer(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    return std::shared_ptr<T[]>(static_cast<T*>(allocateLargeBlock(bytes)), [bytes](T* p) { freeLargeBlock(p, bytes); });
}

// Every lattice point's codes as a picture of n² × n pixels: the red code varies
// fastest along a row, then green, and blue goes down the rows, so the picture
// rendered row by row is the lattice in its own layout. Half floats hold the codes
// k / (n − 1) exactly (n − 1 is 64 or 128) in half the memory; the buffer is filled
// on the pool, a row (blue slice) per item, without being zeroed first.
pixel::Image latticePoints(int n) {
    const std::size_t rowValues = std::size_t(n) * n * 4;
    std::shared_ptr<std::uint16_t[]> codes = bakeBuffer<std::uint16_t>(rowValues * n);
    std::vector<std::uint16_t> steps(n);
    for (int k = 0; k < n; ++k) steps[k] = pixel::floatToHalf(float(k) / float(n - 1));
    const std::uint16_t one = pixel::floatToHalf(1);
    ThreadPool::shared().parallelFor(std::size_t(n), [&](std::size_t blue) {
        std::uint16_t* p = codes.get() + rowValues * blue;
        for (int green = 0; green < n; ++green)
            for (int red = 0; red < n; ++red, p += 4) p[0] = steps[red], p[1] = steps[green], p[2] = steps[blue], p[3] = one;
    });
    const std::uint16_t* pixels = codes.get();
    return pixel::Image::fromBuffer(std::move(codes), pixels, n * n, n, std::ptrdiff_t(rowValues * sizeof(std::uint16_t)),
                                    pixel::PixelFormat::RGBAh, std::nullopt);
}

// The folded lookup: the shared lattice kernel over the fold's own buffer.
class FoldedLookupOp final : public pixel::PixelOp {
public:
    explicit FoldedLookupOp(std::shared_ptr<const FoldedLattice> lattice, bool unitInput = false)
        : lattice_(std::move(lattice)), unitInput_(unitInput) {}
    void apply(const pixel::PixelSpan& px) const override {
        if (lattice_->values)
            cubeLookup(lattice_->values.get(), lattice_->dimension, px.r, px.g, px.b, px.count, unitInput_);
    }
    pixel::PixelOpPtr withUnitInput() const override {
        return unitInput_ ? nullptr : std::make_shared<FoldedLookupOp>(lattice_, true);
    }

private:
    std::shared_ptr<const FoldedLattice> lattice_;
    bool unitInput_;
};

// The conversion's result at every lattice point, as the conversion itself computes
// it after its encoding: the lookup, then for a log or file result the reading back
// as Rec.709.
pixel::Image convertedPoints(const Cube& conversion, double exposureOffset, int n) {
    std::shared_ptr<const CubeLattice> lattice;
    int dimension = 0;
    bool readBack = true;
    if (conversion.transform) {
        lattice = CameraTransform::cubeData(*conversion.transform, exposureOffset);
        dimension = CameraTransform::kCubeDimension;
        readBack = conversion.transform->output.has_value();
    } else {
        lattice = conversion.data;
        dimension = conversion.dimension;
    }
    std::vector<pixel::PixelOpPtr> steps = {std::make_shared<CubeLookupOp>(std::move(lattice), dimension)};
    if (readBack) {
        const pixel::ColorSpace& rec709 = rec709ColorSpace();
        if (!rec709.transfer().isLinear()) steps.push_back(pixel::ops::transferDecode(rec709.transfer(), false));
        if (!rec709.hasWorkingPrimaries()) steps.push_back(pixel::ops::linearMatrix(rec709.toWorking()));
    }
    return latticePoints(n).applying(steps);
}

std::shared_ptr<const FoldedLattice> bake(const FoldRecipe& recipe) {
    const int n = recipe.dimension;
    const pixel::Image points =
        convertedPoints(*recipe.conversion, recipe.exposureOffset, n).withColorSpace(recipe.pictureSpace);
    const pixel::Image folded = render(recipe.steps, points);
    auto lattice = std::make_shared<FoldedLattice>();
    lattice->dimension = n;
    lattice->values = bakeBuffer<float>(Cube::entryCount(n) * 4);
    // The render runs on the shared pool; its output rows are the lattice's blue
    // slices. Alpha stays 1: none of the folded steps writes it.
    rasterContext().render(folded, {0, 0, double(n) * n, double(n)}, lattice->values.get(),
                           std::ptrdiff_t(n) * n * 4 * sizeof(float), pixel::PixelFormat::RGBAf,
                           pixel::ColorSpace::extendedLinearSRGB());
    return lattice;
}

bool sameDouble(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

struct FoldCache::Entry {
    CubeRef conversion;
    double exposureOffset;
    DevelopChain steps;
    int dimension;
    std::optional<pixel::ColorSpace> pictureSpace;
    std::shared_ptr<const FoldedLattice> lattice;
    std::size_t cost;

    bool matches(const FoldRecipe& r) const {
        // The offset only reaches a built-in conversion's lattice.
        const bool offsetMatters = r.conversion && r.conversion->transform;
        return dimension == r.dimension && conversion == CubeRef(r.conversion) &&
               (!offsetMatters || sameDouble(exposureOffset, r.exposureOffset)) && steps == r.steps &&
               pictureSpace == r.pictureSpace;
    }
};

struct FoldCache::State {
    explicit State(std::size_t limit) : costLimit(limit) {}
    mutable std::mutex mutex;
    const std::size_t costLimit;
    std::list<Entry> entries;  // most recently used first
    std::size_t totalCost = 0;
    std::size_t stores = 0;

    void remove(std::list<Entry>::iterator entry) {
        totalCost -= entry->cost;
        entries.erase(entry);
    }
};

FoldCache::FoldCache(std::size_t costLimit) : state_(std::make_unique<State>(costLimit)) {}
FoldCache::~FoldCache() = default;

FoldCache& FoldCache::shared() {
    static FoldCache cache;
    return cache;
}

std::shared_ptr<const FoldedLattice> FoldCache::find(const FoldRecipe& recipe) {
    std::lock_guard lock(state_->mutex);
    auto& entries = state_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->matches(recipe)) {
            entries.splice(entries.begin(), entries, it);
            return it->lattice;
        }
    return nullptr;
}

void FoldCache::store(const FoldRecipe& recipe, std::shared_ptr<const FoldedLattice> lattice) {
    Entry entry{CubeRef(recipe.conversion),
                recipe.exposureOffset,
                recipe.steps,
                recipe.dimension,
                recipe.pictureSpace,
                std::move(lattice),
                cost(recipe.dimension)};
    std::lock_guard lock(state_->mutex);
    State& s = *state_;
    for (auto it = s.entries.begin(); it != s.entries.end(); ++it)
        if (it->matches(recipe)) {
            s.remove(it);
            break;
        }
    s.entries.push_front(std::move(entry));
    s.totalCost += s.entries.front().cost;
    // The newest entry stays even when it alone passes the limit.
    while (s.totalCost > s.costLimit && s.entries.size() > 1) s.remove(std::prev(s.entries.end()));
    ++s.stores;
}

std::size_t FoldCache::cost(int dimension) { return Cube::entryCount(dimension) * 4 * sizeof(float); }

std::size_t FoldCache::totalCost() const {
    std::lock_guard lock(state_->mutex);
    return state_->totalCost;
}

std::size_t FoldCache::count() const {
    std::lock_guard lock(state_->mutex);
    return state_->entries.size();
}

std::size_t FoldCache::stores() const {
    std::lock_guard lock(state_->mutex);
    return state_->stores;
}

void FoldCache::clear() {
    std::lock_guard lock(state_->mutex);
    state_->entries.clear();
    state_->totalCost = 0;
}

int foldDimension(double pixels, bool anySize) {
    if (pixels >= kFoldFinePixels) return kFoldFine;
    if (pixels >= kFoldCoarsePixels || anySize) return kFoldCoarse;
    return 0;
}

bool canFold(const Cube& cube) { return cube.transform || cube.hasCompleteLattice(); }

std::shared_ptr<const FoldedLattice> foldedLattice(const FoldRecipe& recipe) {
    if (!recipe.conversion || !canFold(*recipe.conversion)) return nullptr;
    if (recipe.dimension != kFoldCoarse && recipe.dimension != kFoldFine) return nullptr;
    FoldCache& cache = FoldCache::shared();
    if (auto cached = cache.find(recipe)) return cached;
    auto baked = bake(recipe);
    cache.store(recipe, baked);
    return baked;
}

bool foldConversion(DevelopChain& chain, const pixel::Image& picture, int dimension) {
    if (dimension <= 0) return false;
    const auto conversion = std::find_if(chain.begin(), chain.end(), [](const DevelopStep& s) {
        return std::holds_alternative<steps::CameraConversion>(s);
    });
    if (conversion == chain.end()) return false;
    const auto& step = std::get<steps::CameraConversion>(*conversion);
    if (!step.cube || !canFold(*step.cube.get())) return false;
    const auto end = std::find_if_not(std::next(conversion), chain.end(), [](const DevelopStep& s) { return mayFold(s); });
    if (end == std::next(conversion)) return false;  // nothing to fold into it

    FoldRecipe recipe;
    recipe.conversion = step.cube.get();
    recipe.exposureOffset = step.exposureOffset;
    recipe.steps.assign(std::next(conversion), end);
    recipe.dimension = dimension;
    recipe.pictureSpace = picture.colorSpace();
    auto lattice = foldedLattice(recipe);
    if (!lattice) return false;
    steps::FoldedConversion folded;
    folded.conversion = step.cube;
    folded.sourceSpace = step.sourceSpace;
    folded.lattice = std::move(lattice);
    chain.erase(std::next(conversion), end);
    *conversion = std::move(folded);
    return true;
}

pixel::Image applyFolded(const pixel::Image& image, const Cube& conversion,
                         const std::optional<pixel::ColorSpace>& sourceSpace,
                         std::shared_ptr<const FoldedLattice> lattice) {
    // The conversion's own choice of space: its input profile's fallback for a
    // built-in conversion, Rec.709 for a lattice.
    const std::optional<CameraProfile> input =
        conversion.transform ? std::optional<CameraProfile>(conversion.transform->input) : std::nullopt;
    const pixel::ColorSpace source = CameraTransform::sourceColorSpace(image, sourceSpace, input);
    std::vector<pixel::PixelOpPtr> steps;
    if (!source.hasWorkingPrimaries()) steps.push_back(pixel::ops::linearMatrix(source.fromWorking()));
    // Only codes in 0..1 reach the lookup: the encoding for it evaluates no more.
    if (!source.transfer().isLinear()) steps.push_back(pixel::ops::transferEncodeForLookup(source.transfer()));
    steps.push_back(std::make_shared<FoldedLookupOp>(std::move(lattice)));
    return image.applying(steps);
}

}  // namespace kelmo::Engine
