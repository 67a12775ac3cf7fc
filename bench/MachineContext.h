#pragma once
// Adds the processor's name and the x86-64 instruction-set level the machine
// offers to every benchmark program's header, so figures from different machines
// can be told apart.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace kelmo::bench {

inline std::string processorName() {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown";
}

inline std::string instructionSetLevel() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return "x86-64-v4";
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2"))
        return "x86-64-v3";
    if (__builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt")) return "x86-64-v2";
    return "x86-64";
#else
    return "not x86-64";
#endif
}

inline const bool kMachineNoted = [] {
    benchmark::AddCustomContext("processor", processorName());
    benchmark::AddCustomContext("instruction set", instructionSetLevel());
    return true;
}();

}  // namespace kelmo::bench
