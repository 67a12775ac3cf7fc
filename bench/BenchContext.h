#pragma once
// What every benchmark program states about the machine it measured, beside the
// figures: the processor model, the instruction-set level of the pixel kernels the
// loader picked and how the cube lookup fetches its corners there. BenchContext.cpp adds both to Google Benchmark's context before the
// first benchmark runs (the console header and the JSON "context"), in every program
// built from bench/. It also sets the allocator up as the application's main does
// ("allocator: application"; KELMO_BENCH_SYSTEM_ALLOCATOR=1 leaves the C library's
// own, "allocator: system").
#include <sched.h>

#include <string>

namespace kelmo::bench {

// The processor's model name as /proc/cpuinfo gives it, or "unknown".
std::string processorModel();

// Keeps the calling thread (and threads it starts) on the first processor it may run
// on, so that two sides timed in turn share one core; restores the old mask when it
// goes out of scope.
class OneProcessor {
public:
    OneProcessor();
    ~OneProcessor();
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t previous_;
};

// CPU time of the whole process so far, in seconds (every thread counts).
double processCpuSeconds();

}  // namespace kelmo::bench
