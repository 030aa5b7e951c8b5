// A real map scene for the run lifecycle: the engine, the physics world,
// scripted input, the scene registry with the run components, a tiny map
// file written for the test, an in-memory store holding a configuration
// copy, a fresh room client and recording device stand-ins. Loading the
// scene runs frames until the HUD relay has handed the HUD to "playa_local".
#pragma once

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "frontend/screens/ScreenRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/rooms/RoomClient.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "remote/StoredConfig.h"
#include "run/BHopController.h"
#include "run/RunComponents.h"
#include "run/gameManager.h"
#include "run/hud/obmanka.h"
#include "scenes/SceneRegistry.h"
#include "tests/common/Found.h"
#include "tests/common/GlobalsGuard.h"
#include "tests/common/RunUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace scenetest {

// Loads a generated map through the scene registry and plays it with fakes in place of the device
// services. SceneWorld's constructor fills the store, writes the map and registers scenes and
// components; a test may then change settings, calls load, and drives the run with touches, clicks
// and frames. Isolation owns the process-wide side: it sets flags and fakes before the engine is
// built and undoes them after the engine is destroyed. The accessors for the player, manager and
// relay dereference what they find, so they are for use after load has returned true.
inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr char kMapScene[] = "bhop_blocks";  // build position 7: columns 4 and 54
inline constexpr int kClassicColumn = 4;
inline constexpr int kSpeedColumn = 54;

// Start on a block at the origin facing +z; a deadly floor below; two
// checkpoints, a lift, an announcer zone and the finish further on.
inline const char* kTinyMap = R"({
  "format": 1, "name": "bhop_blocks",
  "player": {"position": [0, 1.08, 0], "yaw": 0},
  "colliders": [
    {"name": "start", "center": [0, -0.5, 0], "size": [6, 1, 6]},
    {"name": "end", "center": [0, -0.5, 60], "size": [6, 1, 6], "tag": "Finish"},
    {"name": "floor", "center": [0, -10, 30], "size": [200, 1, 200], "tag": "Deadly"}
  ],
  "respawnPoints": [{"id": 1, "position": [0, 1, 20]}, {"id": 2, "position": [0, 1, 40], "yaw": 90}],
  "checkpoints": [{"respawnID": 1, "center": [0, 1, 20], "size": [6, 3, 2]},
                  {"respawnID": 2, "center": [0, 1, 40], "size": [6, 3, 2]}],
  "lifts": [{"center": [30, 5, 0], "size": [4, 10, 4]}],
  "announcers": [{"center": [-30, 1, 0], "size": [4, 3, 4], "isImpressive": true, "isGodlike": true}]
})";

struct FakeServices : services::GameServices {
    bool signedIn = false;
    // Left empty, it reaches the caller of loadTopScore as an empty optional.
    std::optional<std::int64_t> topScore;
    std::vector<std::pair<std::string, std::int64_t>> reports;
    std::vector<std::string> shown;
    bool isSignedIn() const override { return signedIn; }
    std::string userName() const override { return signedIn ? "tester" : ""; }
    std::string userId() const override { return signedIn ? "1" : ""; }
    void reportScore(const std::string& board, std::int64_t score, ReportDone done) override {
        // The report is recorded even while signed out; signedIn only decides the result passed to
        // done, which runs before this call returns.
        reports.emplace_back(board, score);
        if (done) done(signedIn);
    }
    void loadTopScore(const std::string&, TopScoreDone done) override {
        // Copied at the time of the call, so a later change to topScore does not alter an answer
        // already queued. The lambda does not capture the fake itself, so it can still run after
        // the fake has been replaced.
        auto score = topScore;
        // The answer is posted rather than given at once: the caller sees it only when the main
        // thread queue is worked off, and clearing the queue drops it.
        services::mainThread().post([done, score] { done(score); });
    }
    void showLeaderboard(const std::string& board) override { shown.push_back(board); }
};

// The defaults describe an offline classic run. surf alone is enough for a surf run, because
// Isolation raises the speedrun flag with it.
struct ModeFlags {
    bool offline = true, speedrun = false, surf = false, host = false, viewer = false, race = false;
};

// Process-wide state set for the test and put back afterwards. Declared
// first in the world so it outlives the engine.
struct Isolation {
    testutil::GlobalsGuard globals;
    // These three point at objects that the service registry owns once they are installed. Tests
    // read the recordings through them; they dangle as soon as another service is set in their
    // place.
    FakeServices* services = nullptr;
    services::LogVibration* vibration = nullptr;
    services::LogAudio* audio = nullptr;

    explicit Isolation(const ModeFlags& m) {
        Globals::isOffline = m.offline;
        Globals::isSpeedrun = m.speedrun || m.surf;
        Globals::isSurfMode = m.surf;
        Globals::isMP_SpectatorHost = m.host;
        Globals::isMP_SpectatorView = m.viewer;
        Globals::isRace = m.race;
        prefs::installStore(prefs::PreferenceStore::open(""));
        rooms::setClient(nullptr);
        services::mainThread().clear();
        input::get().reset();
        auto s = std::make_unique<FakeServices>();
        services = s.get();
        services::setGameServices(std::move(s));
        auto v = std::make_unique<services::LogVibration>();
        vibration = v.get();
        services::setVibration(std::move(v));
        auto a = std::make_unique<services::LogAudio>();
        audio = a.get();
        services::setAudio(std::move(a));
        services::setChatClient(nullptr);
    }
    ~Isolation() {
        run::unregisterRunComponents();
        rooms::setClient(nullptr);
        services::mainThread().clear();
        services::setGameServices(nullptr);
        services::setVibration(nullptr);
        services::setAudio(nullptr);
        services::setChatClient(nullptr);
        input::get().reset();
        prefs::installStore(prefs::PreferenceStore::open(""));
    }
};

struct TempMaps {
    // The process id keeps test programs running in parallel apart. Within one process the path is
    // always the same, so two worlds must not be alive together: the first to go would delete the
    // other's maps.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("run_scene_" + std::to_string(::getpid()));
    TempMaps() { std::filesystem::create_directories(dir); }
    ~TempMaps() { std::filesystem::remove_all(dir); }
    void write(const std::string& scene) {
        std::string text = kTinyMap;
        // Replaces the first occurrence only, which is the value of "name". write("bhop_cave")
        // therefore gives bhop_cave.json with that name and the same geometry.
        text.replace(text.find(kMapScene), std::string(kMapScene).size(), scene);
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // anything loads it.
        std::ofstream(dir / (scene + ".json")) << text;
    }
};

// Configuration copy with "Min time" and "Bunny Points" in every column,
// as the menu's reader leaves it in the store.
inline void storeConfiguration(const std::map<int, std::string>& minTime,
                               const std::map<int, std::string>& reward) {
    // Each row has 104 columns, and those not given stay empty. The maps' keys must lie between 0
    // and 103, because the indexing below is unchecked; {4, "10"} puts "10" into the fifth cell.
    remote::configvals mt{"Min time", std::vector<std::string>(104, "")};
    remote::configvals bp{"Bunny Points", std::vector<std::string>(104, "")};
    for (auto& [col, v] : minTime) mt.values[static_cast<std::size_t>(col)] = v;
    for (auto& [col, v] : reward) bp.values[static_cast<std::size_t>(col)] = v;
    remote::storeConfigKeys(prefs::store(), {mt, bp, {"JoySens", {"1"}}});
}

struct SceneWorld {
    // The order matters on the way out: the engine and what hangs on it go first, then the map
    // folder, then the global state.
    Isolation isolation;
    TempMaps maps;
    engine::Engine engine;
    physics::PhysicsWorld physics{engine};
    input::ScriptedInput input;
    input::InputPoller poller{engine, input};

    explicit SceneWorld(const ModeFlags& m = {}) : isolation(m) {
        auto& store = prefs::store();
        store.setFloat("sensitivity", 3.0f);
        store.setFloat("fieldofview", 60.0f);
        store.setFloat("cameratilt", 30.0f);
        store.setInt("useButtons", 1);
        store.setInt("enableSoundSp1", 1);
        storeConfiguration({{kClassicColumn, "10"}, {kSpeedColumn, "8"}},
                           {{kClassicColumn, "25"}, {kSpeedColumn, "40"}});
        maps.write(kMapScene);
        scenes::registerScreens(engine);
        scenes::registerMapScenes(engine, maps.dir.string());
        run::registerRunComponents(engine);
        engine.scenes().setBuildList(core::sceneBuildList());
    }

    // Loads a map scene and runs frames until the run is set up.
    bool load(const std::string& scene = kMapScene) {
        // A scene without a file gets a copy of the tiny map on its first load; an existing file
        // is left as it is.
        if (!std::filesystem::exists(maps.dir / (scene + ".json"))) maps.write(scene);
        if (!engine.scenes().loadNow(scene)) return false;
        return waitForPlayer();
    }
    bool waitForPlayer() {
        return runUntil([&] {
            // Looked up again after each frame, as the relay may not exist yet in the first ones.
            // With the default limit, load gives up after 120 frames, 2 simulated seconds.
            auto* relay = engine.findObjectOfType<obmanka>();
            return relay && relay->isSet;
        });
    }

    bool runUntil(const std::function<bool()>& pred, int limit = 120, double dt = kFrame) {
        return testutil::runFrameThenUntil(engine, pred, testutil::FrameBudget::frameCount(limit, dt));
    }
    void frames(int n, double dt = kFrame) { engine.runFrames(n, dt); }

    // The first touch: starts the run, then lifts the finger.
    void firstTouch() {
        // Each phase needs a frame of its own, or the poller would see only the last one set. Both
        // use the same finger and place, so no drag arises, and two frames of game time pass.
        input.setTouch({1, input::TouchPhase::Began, {960, 540}, {0, 0}});
        frames(1);
        input.setTouch({1, input::TouchPhase::Ended, {960, 540}, {0, 0}});
        frames(1);
    }

    BHopController& bhop() {
        return testutil::found(testutil::found(engine.find("playa_local"), "no player (playa_local)")
                                   .getComponent<BHopController>(),
                               "the player has no BHopController");
    }
    gameManager& gm() {
        return testutil::found(engine.findObjectOfType<gameManager>(true), "no gameManager");
    }
    obmanka& relay() { return testutil::found(engine.findObjectOfType<obmanka>(true), "no obmanka"); }
    engine::GameObject& object(const std::string& path) {
        return testutil::found(engine.findIncludingInactive(path), "no object at " + path);
    }
    bool shown(const std::string& path) { return object(path).activeInHierarchy(); }
    std::string text(const std::string& path) {
        return testutil::found(object(path).getComponent<ui::Text>(), path + " has no text").text;
    }
    void click(const std::string& path) {
        testutil::found(object(path).getComponent<ui::Button>(), path + " is not a button").click();
    }
    double timeScale() const { return engine.time().timeScale(); }
    engine::vec3 playerPos() { return bhop().transform().position(); }
};

}  // namespace scenetest
