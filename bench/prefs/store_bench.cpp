// Cost of the game's habit of saving after every change: one changed key,
// one durable transaction. Also reopening a store of a full installation
// (about 200 keys: settings, progress, 100 records, the configuration copy).
#include "platform/prefs/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string tempStore(const char* name) {
    auto path = std::filesystem::temp_directory_path() / (std::string("airstrafe-bench-") + name + ".sqlite");
    std::filesystem::remove(path);
    return path.string();
}

void fillInstallation(prefs::PreferenceStore& s) {
    for (int i = 0; i < 100; ++i) s.setFloat("map" + std::to_string(i), 12.5f);
    for (int i = 0; i < 60; ++i) s.setInt("setting" + std::to_string(i), 1);
    s.setIntArray("knives_slotsID", std::vector<int>(50, 3));
    s.setIntArray("gloves_slotsID", std::vector<int>(50, 2));
    for (int i = 0; i < 30; ++i) s.setString("CK_key" + std::to_string(i), std::string(300, '1'));
    s.save();
}

void BM_SaveOneChangedKey(benchmark::State& state) {
    std::string path = tempStore("save");
    auto s = prefs::PreferenceStore::open(path);
    fillInstallation(*s);
    int n = 0;
    for (auto _ : state) {
        s->setInt("bpoints", ++n);
        if (!s->save()) state.SkipWithError("save failed");
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveOneChangedKey)->Unit(benchmark::kMicrosecond);

void BM_OpenFullStore(benchmark::State& state) {
    std::string path = tempStore("open");
    fillInstallation(*prefs::PreferenceStore::open(path));
    for (auto _ : state) benchmark::DoNotOptimize(prefs::PreferenceStore::open(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenFullStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
