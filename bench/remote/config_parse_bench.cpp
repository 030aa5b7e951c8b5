// Parse throughput of a 1 MB configuration: a per-map column part with
// comment rows and a parameter part of long lines, as an operator might grow
// the file.
#include "remote/ConfigParser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string megabyteConfiguration() {
    constexpr std::size_t kTarget = 1 << 20;
    std::string text = "Min time:Bunny Points:Col2:Col3:Col4:Col5:Col6:Col7:Col8:Col9";
    for (int row = 0; text.size() < kTarget * 6 / 10; ++row) {
        text += '\n';
        if (row % 50 == 0) {
            text += "// block " + std::to_string(row / 50);
            continue;
        }
        for (int c = 0; c < 10; ++c) {
            if (c) text += ':';
            text += std::to_string((row * 31 + c * 7) % 1000);
        }
    }
    text += "\n//parametrs";
    for (int key = 0; text.size() < kTarget; ++key) {
        text += "\nParam" + std::to_string(key);
        for (int v = 0; v < 40; ++v) text += ":" + std::to_string(key * v % 997) + "&x";
    }
    return text;
}

void BM_ParseConfiguration1MB(benchmark::State& state) {
    const std::string text = megabyteConfiguration();
    for (auto _ : state) {
        auto result = remote::parseConfiguration(text);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseConfiguration1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
