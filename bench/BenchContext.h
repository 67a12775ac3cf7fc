#pragma once
// What every benchmark program states about the machine it measured, beside the
// figures: the processor model, the instruction-set level of the pixel kernels the
// loader picked and how the cube lookup fetches its corners there. BenchContext.cpp adds both to Google Benchmark's context before the
// first benchmark runs (the console header and the JSON "context"), in every program
// built from bench/.
#include <string>

namespace kelmo::bench {

// The processor's model name as /proc/cpuinfo gives it, or "unknown".
std::string processorModel();

// CPU time of the whole process so far, in seconds (every thread counts).
double processCpuSeconds();

}  // namespace kelmo::bench
