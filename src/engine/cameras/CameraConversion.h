#pragma once
// The shared cache of baked camera-conversion lattices and the table of
// built-in conversion cubes. Safe to use from any thread.
#include "engine/cubes/Cube.h"
#include "platform/core/CanonicalText.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kelmo {

// Baked lattices by key text, limited by total cost. When a store would pass
// the limit, the least recently used entries leave first.
class CameraCubeCache {
public:
    static constexpr std::size_t kCostLimit = 0x2C00000;  // 46,137,344 bytes: ten lattices
    static constexpr std::size_t kEntryCost = 4'394'000;  // bytes of one 65-point lattice

    explicit CameraCubeCache(std::size_t costLimit = kCostLimit) : costLimit_(costLimit) {}
    CameraCubeCache(const CameraCubeCache&) = delete;
    CameraCubeCache& operator=(const CameraCubeCache&) = delete;

    // The program-wide cache.
    static CameraCubeCache& shared();

    std::shared_ptr<const CubeLattice> find(const std::string& key);
    // Replaces an entry with the same key.
    void store(const std::string& key, std::shared_ptr<const CubeLattice> lattice, std::size_t cost);

    std::size_t count() const;
    std::size_t totalCost() const;
    void clear();

private:
    struct Entry {
        std::string key;
        std::shared_ptr<const CubeLattice> lattice;
        std::size_t cost;
    };
    void removeLocked(std::list<Entry>::iterator entry);

    mutable std::mutex mutex_;
    const std::size_t costLimit_;
    std::size_t totalCost_ = 0;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

// The 484 built-in conversions as cubes (dimension 65, no lattice, the
// transform set), keyed by title (a look library of their own). Built once.
const std::unordered_map<std::string, Cube, CanonicalHash, CanonicalEqual>& builtInCameraCubes();

}  // namespace kelmo
