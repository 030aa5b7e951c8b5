#include "frontend/screens/ScreenRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/WorldTheme.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "scenes/AttachHooks.h"
#include "scenes/ColliderAttach.h"
#include "scenes/MapLoader.h"
#include "scenes/MapSceneBuilder.h"
#include "scenes/SceneRegistry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace engine;
using namespace scenes;

namespace {

// The respawn points are listed with id 2 before id 1 on purpose: a builder that filed them by
// list position instead of by id would fail the position check on slot 2. Point 1 leaves out its
// yaw, which the parser accepts.
const char* kMap = R"({
  "format": 1, "name": "bhop_blocks",
  "player": {"position": [0, 1.1, 0], "yaw": 90},
  "colliders": [
    {"name": "start", "center": [0, -0.5, 0], "size": [6, 1, 6]},
    {"name": "floor", "center": [0, -6, 20], "size": [40, 1, 60], "tag": "Deadly"},
    {"name": "end", "center": [0, -0.5, 40], "size": [6, 1, 6], "tag": "Finish"}
  ],
  "respawnPoints": [{"id": 2, "position": [0, 1, 20], "yaw": 0}, {"id": 1, "position": [0, 1, 10]}],
  "checkpoints": [{"respawnID": 1, "center": [0, 1, 10], "size": [6, 3, 2]}, {"respawnID": 2, "center": [0, 1, 20], "size": [6, 3, 2]}],
  "announcers": [{"center": [0, 1, 15], "size": [6, 3, 2], "isImpressive": true}],
  "teleporters": [{"center": [0, 1, 35], "size": [6, 2, 0.5], "destination": {"position": [0, 2, 50], "yaw": 90}}]
})";

// The process id in the folder name keeps test programs running at the same time apart. Tests
// inside one process reuse the same path one after another, which works because the destructor
// empties it each time.
struct TempMaps {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("maps_test_" + std::to_string(::getpid()));
    TempMaps() { std::filesystem::create_directories(dir); }
    ~TempMaps() { std::filesystem::remove_all(dir); }
    // Takes the map name without its extension. The stream is a temporary, so the file is flushed
    // and closed when the statement ends, before a loader can open it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / (name + ".json")) << text; }
};

}  // namespace

TEST(MapScene, HasTheNamedHudObjectsTheGameLooksUp) {
    Engine e;
    TempMaps maps;
    maps.write("bhop_blocks", kMap);
    registerScreens(e);
    registerMapScenes(e, maps.dir.string());
    ASSERT_TRUE(e.scenes().loadNow("bhop_blocks"));

    for (const char* path : {"gameCanvas", "gameCanvas/startText", "SecondsText", "CanvasChat", "GameManager", "HUD",
                             "ViewerHUD", "RaceController", "ExcelParser", "player", "gameCanvas/buttonsPanel/leftStrafe",
                             "gameCanvas/buttonsPanel/rightStrafe", "gameCanvas/pauseButton", "gameCanvas/restartButton", "gameCanvas/changeModeButton"})
        EXPECT_NE(e.find(path), nullptr) << path;
    // The viewer screen has texts of the same names; the bare names stay the player's.
    EXPECT_EQ(e.findIncludingInactive("SecondsText"), e.find("hudTexts/SecondsText"));
    EXPECT_EQ(e.findIncludingInactive("SpeedText"), e.findIncludingInactive("hudTexts/SpeedText"));
    // Hidden until the run or the role shows them.
    for (const char* path : {"gameCanvas/hitSplash", "gameCanvas/respSplash", "viewCanvas", "viewCanvas/loading_panel",
                             "SpeedText", "gameCanvas/deadScreen/respButton", "gameCanvas/pauseScreen",
                             "gameCanvas/finishScreen/yourTime", "gameCanvas/finishScreen/bestTime",
                             "gameCanvas/finishScreen/reward", "gameCanvas/finishScreen/worldRecord",
                             "gameCanvas/finishScreen/nextButton", "gameCanvas/joystickPanel/jumpButton",
                             "gameCanvas/slashButton", "gameCanvas/fpsCounter/fpsText",
                             "viewCanvas/SecondsText", "viewCanvas/SpeedText"}) {
        EXPECT_EQ(e.find(path), nullptr) << path << " should start hidden";
        EXPECT_NE(e.findIncludingInactive(path), nullptr) << path;
    }
    EXPECT_NE(e.findIncludingInactive("gameCanvas/deadScreen/respButton")->getComponent<ui::Button>(), nullptr);
    auto* race = e.find("RaceController")->getComponent<rooms::NetworkIdentity>();
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->viewId(), 1);
}

TEST(MapScene, GeometryIsTaggedWithBoxesAndTriggersArePlaced) {
    Engine e;
    MapLoadResult r = parseMap(kMap, "m.json");
    ASSERT_TRUE(r.ok()) << r.error;
    MapScene s;
    int checkpointHooks = 0;
    int id = addAttachHook(Role::Checkpoint, [&](GameObject& o, const MapScene& scene, int i) {
        EXPECT_EQ(o.name(), "checkpoint_" + std::to_string(scene.data->checkpoints[static_cast<std::size_t>(i)].respawnID));
        ++checkpointHooks;
    });
    int managerHook = addAttachHook(Role::SceneManager, [&](GameObject& o, const MapScene& scene, int) {
        EXPECT_EQ(o.name(), "GameManager");
        EXPECT_TRUE(scene.hud.respButton);  // the whole scene exists when hooks run
        EXPECT_EQ(scene.respawnPoints.size(), 3u);
        EXPECT_FALSE(scene.respawnPoints[0]);
    });
    {
        Engine::BuildScope scope(e);
        s = buildMapScene(e, *r.map);
    }
    removeAttachHook(id);
    removeAttachHook(managerHook);
    EXPECT_EQ(checkpointHooks, 2);

    // The drawing's theme rides on the level; nothing else reads it.
    const GameObject* level = e.find("level");
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->getComponent<render::WorldTheme>(), nullptr);
    EXPECT_EQ(level->getComponent<render::WorldTheme>()->theme, themeOf(*r.map));

    GameObject* floor = e.findWithTag("Deadly");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->name(), "floor");
    EXPECT_EQ(floor->transform().position(), vec3(0, -6, 20));
    EXPECT_EQ(floor->getComponent<BoxVolume>()->size, vec3(40, 1, 60));
    EXPECT_FALSE(floor->getComponent<BoxVolume>()->isTrigger);
    ASSERT_NE(floor->getComponent<physics::BoxCollider>(), nullptr);
    EXPECT_EQ(floor->getComponent<physics::BoxCollider>()->size(), vec3(40, 1, 60));
    EXPECT_FALSE(floor->getComponent<physics::BoxCollider>()->isTrigger());
    EXPECT_TRUE(e.find("checkpoint_1")->getComponent<physics::BoxCollider>()->isTrigger());
    EXPECT_EQ(e.findWithTag("Finish")->name(), "end");
    GameObject* pad = e.findWithTag("Teleport");
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(e.find("checkpoint_1")->getComponent<BoxVolume>()->isTrigger);
    EXPECT_NEAR(yawOf(s.teleportDestinations[0]->transform().rotation()), 90.0f, 1e-3);
    EXPECT_EQ(s.respawnPoints[2]->transform().position(), vec3(0, 1, 20));
    EXPECT_NEAR(yawOf(e.find("player")->transform().rotation()), 90.0f, 1e-3);
}

TEST(MapScene, ChatCanvasFromTheMenuIsCarriedNotDuplicated) {
    Engine e;
    TempMaps maps;
    maps.write("bhop_blocks", kMap);
    registerScreens(e);
    registerMapScenes(e, maps.dir.string());
    ASSERT_TRUE(e.scenes().loadNow("menu"));
    ObjectRef chat(e.find("CanvasChat"));
    ASSERT_TRUE(chat);
    ASSERT_TRUE(e.scenes().loadNow("bhop_blocks"));
    EXPECT_TRUE(chat);
    int count = 0;
    for (const auto& o : e.objects()) count += o->name() == "CanvasChat";
    EXPECT_EQ(count, 1);
}

TEST(MapScene, UnknownNamesAndBrokenFilesBuildNothing) {
    Engine e;
    TempMaps maps;
    // The position has two numbers instead of three; the rest is well formed, so the logged error
    // must point at that field.
    maps.write("bhop_cave", R"({"format": 1, "name": "bhop_cave", "player": {"position": [0, 1]}, "colliders": []})");
    log::Capture capture;
    EXPECT_FALSE(buildMapSceneFromFile(e, maps.dir.string(), "bhop_cave"));
    EXPECT_TRUE(capture.contains("bhop_cave.json: player.position: expected 3 numbers")) << capture.text();
    EXPECT_FALSE(buildMapSceneFromFile(e, maps.dir.string(), "../../etc/passwd"));
    EXPECT_FALSE(buildMapSceneFromFile(e, maps.dir.string(), "bhop_desert"));  // no file
    // A refused map must not leave half a scene behind: after three failures not even the canvas
    // exists.
    EXPECT_EQ(e.find("gameCanvas"), nullptr);
}

TEST(MapScene, ItsGeometryCarriesAndKillsThroughTheRealPhysics) {
    Engine e;
    physics::PhysicsWorld world(e);
    TempMaps maps;
    maps.write("bhop_blocks", kMap);
    registerScreens(e);
    registerMapScenes(e, maps.dir.string());
    ASSERT_TRUE(e.scenes().loadNow("bhop_blocks"));
    physics::RaycastHit hit;
    ASSERT_TRUE(world.raycast({0, 5, 0}, {0, -1, 0}, 20.0f, hit));
    EXPECT_EQ(hit.object->name(), "start");
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
    ASSERT_TRUE(world.raycast({0, 5, 20}, {0, -1, 0}, 20.0f, hit));  // the checkpoint zone lets the ray through
    EXPECT_EQ(hit.object->tag(), "Deadly");
    ASSERT_TRUE(world.raycast({0, 5, 20}, {0, -1, 0}, 20.0f, hit, true));
    EXPECT_EQ(hit.object->name(), "checkpoint_2");
}
