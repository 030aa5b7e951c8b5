// Cost of one client frame at 1280x720: the engine's game code (steps 1-4
// and 6) against drawing (step 5: the 3D pass, the UI, the swap). On a map
// course seen from its start when the map file is found, and on the demo
// course; the map at every quality level (the argument, 0 = VeryLow), the
// demo at the first-run default (2), and one course of each theme at the
// default.
//
//   tests/render/with_display.sh build/default/bench/render/render_bench
//
// Counters: median frame, draw and game milliseconds over the frames of a
// run, game_share = game / frame, and cpu_ms: the median CPU time per frame
// of the whole process, the renderer's worker threads included. On a shared
// machine the wall times follow the load; cpu_ms is the work itself.
#include "app/RenderLook.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DemoScene.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/RenderError.h"
#include "platform/services/Graphics.h"
#include "scenes/SceneRegistry.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultQuality = 2;  // the first-run "quality"

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void frameCost(benchmark::State& state, const char* map, int quality) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display: run under tests/render/with_display.sh");
        return;
    }
    engine::Engine e;
    physics::PhysicsWorld world(e);
    if (map) {
        if (!scenes::buildMapSceneFromFile(e, scenes::defaultMapsDir(), map)) {
            state.SkipWithError("map file not found");
            return;
        }
        // The view from the start, at eye height.
        engine::GameObject& camera = e.createObject("Main Camera");
        if (engine::GameObject* start = e.find("player"))
            camera.transform().setPositionAndRotation(
                start->transform().position() + engine::vec3(0, 0.7f, 0), start->transform().rotation());
    } else {
        render::buildDemoScene(e);
    }
    services::graphics().setQualityLevel(quality, true);
    services::graphics().setShadows(true);
    services::graphics().setAntiAliasing(0);
    app::installRenderLook();
    render::WindowConfig config;
    config.width = 1280;
    config.height = 720;
    config.vsync = false;  // measure the work, not the display's refresh
    try {
        render::DesktopClient client(e, config);
        for (int i = 0; i < 30; ++i) client.runFrame(1.0 / 60.0);  // warm up caches and the driver
        std::vector<double> frame, draw, game, cpu;
        for (auto _ : state) {
            const auto t0 = std::chrono::steady_clock::now();
            const double cpu0 = processCpuMs();
            client.runFrame(1.0 / 60.0);
            cpu.push_back(processCpuMs() - cpu0);
            const double total =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const double drawing = client.lastDrawSeconds() * 1000.0;
            frame.push_back(total);
            draw.push_back(drawing);
            game.push_back(std::max(0.0, total - drawing));
        }
        const double f = median(frame);
        state.counters["frame_ms"] = f;
        state.counters["draw_ms"] = median(draw);
        state.counters["game_ms"] = median(game);
        state.counters["game_share"] = f > 0.0 ? median(game) / f : 0.0;
        state.counters["cpu_ms"] = median(cpu);
        state.counters["objects"] = static_cast<double>(e.objectCount());
        state.counters["shadow_map"] = client.lastFrameStats().shadowMapSize;
        state.counters["drawn"] = client.lastFrameStats().drawn;
    } catch (const render::RenderError& error) {
        state.SkipWithError(error.what());
    }
}

void BM_DemoCourse(benchmark::State& state) {
    frameCost(state, nullptr, kDefaultQuality);
}
void BM_MapCourse(benchmark::State& state) {
    frameCost(state, "bhop_first", static_cast<int>(state.range(0)));
}
// One course per theme (in render::kAllThemes order) at the default level:
// each theme's patterns cost their own.
void BM_ThemeCourse(benchmark::State& state) {
    static const char* const kCourses[] = {"bhop_first",   "tundra_bhop",   "bkz_volcanobhop", "kzarg_grassland",
                                           "bhop_desert", "bkz_nightlife", "bhop_cave",       "kzbr_cartoonbhop"};
    const char* map = kCourses[state.range(0)];
    state.SetLabel(map);
    frameCost(state, map, kDefaultQuality);
}

}  // namespace

BENCHMARK(BM_DemoCourse)->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapCourse)->DenseRange(0, 5)->ArgName("quality")->Iterations(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThemeCourse)->DenseRange(0, 7)->ArgName("theme")->Iterations(600)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
