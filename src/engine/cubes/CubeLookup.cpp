#include "engine/cubes/CubeLookup.h"

#include "engine/cubes/Cube.h"
#include "platform/pixel/Kernels.h"

#include <algorithm>
#include <mutex>

namespace kelmo {

namespace {

using Steps = std::shared_ptr<const std::vector<float>>;

// The green steps of the last few lattices that lookups were built on, each held only
// while its lattice lives: a clip's frames build their steps anew for every frame but
// find the lattices of the grade, and so their steps, here.
class GreenStepsCache {
public:
    Steps stepsFor(const std::shared_ptr<const CubeLattice>& lattice, int dimension) {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const Entry& e) { return e.lattice.expired(); });
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.dimension == dimension && e.lattice.lock() == lattice;
        });
        if (found != entries_.end()) {
            std::rotate(found, found + 1, entries_.end());  // the most recent last
            return entries_.back().steps;
        }
        auto steps = std::make_shared<std::vector<float>>(lattice->size());
        pixel::kernels::cubeGreenSteps(lattice->data(), dimension, steps->data());
        if (entries_.size() >= kKept) entries_.erase(entries_.begin());
        entries_.push_back({lattice, dimension, steps});
        return steps;
    }

    static GreenStepsCache& shared() {
        static GreenStepsCache cache;
        return cache;
    }

private:
    // A grade's conversion and look, and those of a grade or two beside it.
    static constexpr std::size_t kKept = 6;
    struct Entry {
        std::weak_ptr<const CubeLattice> lattice;
        int dimension;
        Steps steps;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace

void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t count) {
    pixel::kernels::cubeLookup(lattice, dimension, r, g, b, count);
}

void detail::cubeLookupBaseline(const float* lattice, int dimension, float* r, float* g, float* b,
                                std::size_t count) {
    using namespace pixel::kernels;
    at::cubeLookup(Level::v2, CubePath::loads, lattice, dimension, r, g, b, count);
}

CubeLookupOp::CubeLookupOp(std::shared_ptr<const CubeLattice> lattice, int dimension)
    : lattice_(std::move(lattice)), dimension_(dimension) {
    if (lattice_ && dimension_ >= 2 && dimension_ <= Cube::kMaxDimension &&
        lattice_->size() == Cube::entryCount(dimension_) * 4 && pixel::kernels::cubeReadsGreenSteps())
        greenSteps_ = GreenStepsCache::shared().stepsFor(lattice_, dimension_);
}

void CubeLookupOp::apply(const pixel::PixelSpan& pixels) const {
    if (!lattice_ || lattice_->size() < Cube::entryCount(dimension_) * 4) return;
    pixel::kernels::cubeLookup(lattice_->data(), greenSteps_ ? greenSteps_->data() : nullptr, dimension_, pixels.r,
                               pixels.g, pixels.b, pixels.count);
}

}  // namespace kelmo
