// Reading a 65-point 3D .cube file (274,625 rows, about 7.4 MB) from memory, and the
// same through the bounded file read.
#include "engine/cubes/CubeReader.h"
#include "platform/files/SafeFile.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string lattice65() {
    std::string text = "TITLE \"Bench\"\nLUT_3D_SIZE 65\n";
    char row[64];
    for (int b = 0; b < 65; ++b)
        for (int g = 0; g < 65; ++g)
            for (int r = 0; r < 65; ++r) {
                // A gentle S-curve so the digits vary like a real look.
                const auto shape = [](int i) { const double x = i / 64.0; return x * x * (3 - 2 * x); };
                std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", shape(r), shape(g), shape(b));
                text += row;
            }
    return text;
}

const std::string& text65() {
    static const std::string text = lattice65();
    return text;
}

void CubeFromText65(benchmark::State& state) {
    const std::string& text = text65();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state) {
        kelmo::Cube cube = kelmo::cubeFromText(bytes);
        benchmark::DoNotOptimize(cube.data->data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(CubeFromText65)->Unit(benchmark::kMillisecond);

void CubeFile65(benchmark::State& state) {
    // Written once; set KELMO_BENCH_CUBE to keep it for timing other readers on it.
    const char* keep = std::getenv("KELMO_BENCH_CUBE");
    const std::string path = keep ? keep : "/tmp/kelmo-bench-65-" + std::to_string(::getpid()) + ".cube";
    std::ofstream(path, std::ios::binary) << text65();
    const kelmo::Url url = kelmo::Url::fromFilePath(path);
    for (auto _ : state) {
        const auto bytes = kelmo::readBoundedFile(url, 47999999, "Choose a local .cube file smaller than 48 MB.");
        kelmo::Cube cube = kelmo::cubeFromText(bytes);
        benchmark::DoNotOptimize(cube.data->data());
    }
    if (!keep) std::remove(path.c_str());
}
BENCHMARK(CubeFile65)->Unit(benchmark::kMillisecond);

}  // namespace
