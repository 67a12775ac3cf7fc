// Baking one 65-point camera-conversion lattice (what a cache miss costs).
#include "engine/cameras/CameraConversion.h"

#include <benchmark/benchmark.h>

namespace kelmo {
namespace {

void bakeLattice(benchmark::State& state, CameraTransform transform) {
    // 65 × 65 × 65 entries of four values, 1,098,500 in all, allocated once before the loop so
    // that the timing covers the fill alone.
    CubeLattice lattice(std::size_t(65) * 65 * 65 * 4, 0.0f);
    double offset = 0;
    for (auto _ : state) {
        CameraTransform::fillCube(transform, offset, lattice);
        benchmark::DoNotOptimize(lattice.data());
        // Each pass bakes a different offset (0, 0.125, 0.25); the step is exact in binary, so the
        // sum gathers no rounding error.
        offset += 0.125;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(CameraCubeCache::kEntryCost));
}

// Through the cache as the develop chain calls it, every call a miss.
void bakeThroughCache(benchmark::State& state) {
    CameraCubeCache cache;
    const CameraTransform transform{CameraProfile::sLog3, std::nullopt};
    double offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CameraTransform::cubeData(transform, offset, cache));
        // Without this step the calls after the first would ask for the same transform and offset
        // again, and the row would time cache hits instead of bakes.
        offset += 0.125;
    }
}

BENCHMARK_CAPTURE(bakeLattice, vLogToRec709, CameraTransform{CameraProfile::vLog, std::nullopt})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bakeLattice, vLogToSLog3, CameraTransform{CameraProfile::vLog, CameraProfile::sLog3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bakeLattice, logC4ToCanonLog3, CameraTransform{CameraProfile::logC4, CameraProfile::canonLog3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bakeThroughCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmo
