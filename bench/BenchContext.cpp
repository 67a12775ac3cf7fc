#include "BenchContext.h"

#include "platform/core/FreedMemory.h"
#include "platform/pixel/Kernels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>

namespace kelmo::bench {

std::string processorModel() {
    // The first processor's entry: its model name, and its family, model and
    // stepping, which tell processor generations apart where a virtual machine's name
    // does not ("AMD EPYC").
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::map<std::string, std::string> fields;
    std::string line;
    while (std::getline(cpuinfo, line) && !line.empty()) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        fields[key] = value == std::string::npos ? "" : line.substr(value);
    }
    const auto name = fields.find("model name");
    if (name == fields.end() || name->second.empty()) return "unknown";
    std::string model = name->second;
    if (fields.count("cpu family") && fields.count("model") && fields.count("stepping"))
        model += " (family " + fields["cpu family"] + ", model " + fields["model"] + ", stepping " +
                 fields["stepping"] + ")";
    return model;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

namespace {

// The allocator the application runs with: its main fixes the allocator's thresholds
// first thing, and they change what large frame buffers cost (a fresh mapping each
// time, or a block reused from a pool). The programs measure that allocator unless
// KELMO_BENCH_SYSTEM_ALLOCATOR=1 asks for the C library's own behaviour, to compare.
const char* chooseAllocator() {
    const char* system = std::getenv("KELMO_BENCH_SYSTEM_ALLOCATOR");
    if (system && std::string(system) == "1") return "system";
    limitRetainedMemory();
    return "application";
}

// Runs while the program starts, before benchmark_main reads its flags; the context
// is a plain table the library creates on first use.
[[maybe_unused]] const bool registered = [] {
    benchmark::AddCustomContext("allocator", chooseAllocator());
    benchmark::AddCustomContext("cpu_model", processorModel());
    benchmark::AddCustomContext("pixel_kernels", pixel::kernels::levelName(pixel::kernels::level()));
    benchmark::AddCustomContext("cube_lookup", pixel::kernels::cubePathName(pixel::kernels::cubePath()));
    return true;
}();

}  // namespace
OneProcessor::OneProcessor() {
    sched_getaffinity(0, sizeof previous_, &previous_);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &previous_)) {
            CPU_SET(c, &one);
            break;
        }
    sched_setaffinity(0, sizeof one, &one);
}

OneProcessor::~OneProcessor() { sched_setaffinity(0, sizeof previous_, &previous_); }

}  // namespace kelmo::bench
