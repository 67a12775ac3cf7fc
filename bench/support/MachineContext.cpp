// Linked into every benchmark program: the header of each run names the processor and
// what the pixel kernels picked on it (instruction-set level, the cube lookup's way of
// fetching corners), so that figures from different machines are never compared blind.
#include "platform/pixel/Kernels.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

std::string processorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
    }
    return "unknown";
}

const bool registered = [] {
    using namespace kelmo::pixel::kernels;
    benchmark::AddCustomContext("processor", processorName());
    benchmark::AddCustomContext("pixel_kernels", levelName(level()));
    benchmark::AddCustomContext("cube_lookup", cubePathName(cubePath()));
    return true;
}();

}  // namespace
