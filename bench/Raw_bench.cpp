// Developing a 6,000 x 4,000 Bayer RAW (a synthetic uncompressed DNG) at full size
// (AHD demosaicing) and as an 1,800-pixel preview (half size, no demosaicing), and
// its embedded JPEG preview as a filmstrip placeholder.
#include "engine/sources/RawDevelop.h"

#include "../tests/support/SyntheticDng.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class BenchFile {
public:
    BenchFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelmo-raw-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        kelmo::test::writeSyntheticDng(folder_ + "/bench.dng", kelmo::test::texturedSensor24mp());
        url_ = kelmo::Url::fromFilePath(folder_ + "/bench.dng");
    }
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const kelmo::Url& url() const { return url_; }

private:
    std::string folder_;
    kelmo::Url url_;
};

const BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

void developFull(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::developRaw(url, 0).bitmap.samples.data());
    state.counters["MP"] = 24;
}

void developPreview(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    int factor = 0;
    for (auto _ : state) {
        const kelmo::RawDevelopment d = kelmo::developRaw(url, 1800);
        factor = d.reductionFactor;
        benchmark::DoNotOptimize(d.bitmap.samples.data());
    }
    state.counters["factor"] = factor;  // 2: half size
}

void embeddedPreview(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::rawThumbnail(url, 152));
}

BENCHMARK(developFull)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(developPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(embeddedPreview)->Unit(benchmark::kMillisecond);

}  // namespace
