#pragma once
// Measuring a whole shoot: every distinct shot read on the shared pool, at most two
// at a time (one on machines with less memory), the results merged one at a time
// in the order they finish, with progress after each.
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/ThreadPool.h"
#include "shoot/ShotReading.h"

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

namespace kelmo::shoot {

// Shots measured at once: 2 with at least 12,000,000,000 bytes of memory, else 1.
unsigned shootConcurrency(std::uint64_t physicalMemory);

// The shots that get a tile preview: the first 256, with the reference taking
// the 256th place when it comes later.
std::unordered_set<Url> previewedShots(const std::vector<Url>& shots, const Url& reference);

// Called after each shot with the shots finished and the shots to measure, on the
// thread that runs analyzeShoot.
using ShootProgress = std::function<void(int finished, int total)>;

// Throws Problem when no shot is given, Cancelled when the token is cancelled
// (never a partial result); every other failure is recorded for its shot. Blocks
// the calling thread, which must not be a worker of `pool`.
ShootGrade analyzeShoot(const std::vector<Frame>& shots, const Url& reference, const CubeLibrary& library,
                        const ShootProgress& progress, const MeasureServices& services, unsigned concurrency,
                        const CancellationToken& cancel, ThreadPool& pool = ThreadPool::shared());

}  // namespace kelmo::shoot
