#include "scenes/MapSceneBuilder.h"

#include "platform/engine/Engine.h"
#include "platform/render/WorldTheme.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/services/AudioSource.h"
#include "scenes/AttachHooks.h"
#include "scenes/ColliderAttach.h"
#include "scenes/HudLayout.h"

#include <string>

namespace scenes {

using engine::GameObject;

namespace {

engine::quat yawRotation(float yaw) { return engine::fromEuler(0.0f, yaw, 0.0f); }

// The size goes to the collider alone; the transform gets position and rotation but no scale here.
GameObject& boxObject(engine::Engine& e, const std::string& name, GameObject& parent, const Box& box, bool trigger) {
    GameObject& o = e.createObject(name, &parent);
    o.transform().setPositionAndRotation(box.center, engine::fromEuler(box.rotation));
    attachBoxCollider(o, box.size, trigger);
    return o;
}

// Empty references are skipped but still counted, so the index stays the element's position:
// element 0 of respawnPoints is empty, and checkpoint 1's point is run with index 1.
template <class Fn>
void eachRef(Role role, const std::vector<ObjectRef>& refs, const MapScene& s, Fn run) {
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (GameObject* o = refs[i].get()) run(role, *o, s, static_cast<int>(i));
}

}  // namespace

MapScene buildMapScene(engine::Engine& e, const MapData& map) {
    MapScene s;
    s.data = &map;

    // --- The level ---
    GameObject& level = e.createObject("level");
    level.addComponent<render::WorldTheme>().theme = themeOf(map);
    for (const ColliderDef& c : map.colliders) {
        GameObject& o = boxObject(e, c.name, level, c.box, false);
        if (!c.tag.empty()) o.setTag(c.tag);
        s.geometry.emplace_back(&o);
    }

    GameObject& player = e.createObject("player");
    player.transform().setPositionAndRotation(map.player.position, yawRotation(map.player.yaw));
    s.player = ObjectRef(&player);

    int highest = 0;
    for (const auto& r : map.respawnPoints) highest = std::max(highest, r.id);
    s.respawnPoints.resize(static_cast<std::size_t>(highest) + 1);
    GameObject& respawns = e.createObject("respawnPoints");
    for (const auto& r : map.respawnPoints) {
        GameObject& o = e.createObject("respawn_point_" + std::to_string(r.id), &respawns);
        o.transform().setPositionAndRotation(r.pose.position, yawRotation(r.pose.yaw));
        s.respawnPoints[static_cast<std::size_t>(r.id)] = ObjectRef(&o);
    }

    GameObject& triggers = e.createObject("triggers");
    for (const auto& c : map.checkpoints)
        s.checkpoints.emplace_back(&boxObject(e, "checkpoint_" + std::to_string(c.respawnID), triggers, c.box, true));
    for (std::size_t i = 0; i < map.lifts.size(); ++i)
        s.lifts.emplace_back(&boxObject(e, "lift_" + std::to_string(i), triggers, map.lifts[i].box, true));
    for (std::size_t i = 0; i < map.announcers.size(); ++i) {
        GameObject& o = boxObject(e, "announcer_" + std::to_string(i), triggers, map.announcers[i].box, true);
        o.addComponent<services::AudioSource>();
        s.announcers.emplace_back(&o);
    }
    for (std::size_t i = 0; i < map.teleporters.size(); ++i) {
        const TeleporterDef& t = map.teleporters[i];
        GameObject& pad = boxObject(e, "teleporter_" + std::to_string(i), level, t.box, false);
        pad.setTag(kTagTeleport);
        GameObject& dest = e.createObject("teleporter_" + std::to_string(i) + "_dest", &triggers);
        dest.transform().setPositionAndRotation(t.destination.position, yawRotation(t.destination.yaw));
        s.teleporters.emplace_back(&pad);
        s.teleportDestinations.emplace_back(&dest);
    }
    GameObject& props = e.createObject("props");
    for (std::size_t i = 0; i < map.spinners.size(); ++i) {
        const auto& d = map.spinners[i];
        GameObject& o = e.createObject(d.name.empty() ? "spinner_" + std::to_string(i) : d.name, &props);
        o.transform().setPosition(d.position);
        s.spinners.emplace_back(&o);
    }
    for (std::size_t i = 0; i < map.billboards.size(); ++i) {
        const auto& d = map.billboards[i];
        GameObject& o = e.createObject(d.name.empty() ? "billboard_" + std::to_string(i) : d.name, &props);
        o.transform().setPosition(d.position);
        s.billboards.emplace_back(&o);
    }

    // --- Screens ---
    buildPlayerScreen(e, s);
    buildViewerScreen(e, s);
    buildSceneTexts(e, s);
    ensureChatCanvas(e, s);

    // --- The scene's controllers ---
    s.configReader = ObjectRef(&e.createObject("ExcelParser"));
    GameObject& race = e.createObject("RaceController");
    race.addComponent<rooms::NetworkIdentity>().sceneId = kRaceControllerSceneId;
    s.raceController = ObjectRef(&race);
    s.sceneManager = ObjectRef(&e.createObject("GameManager"));
    s.playerRelay = ObjectRef(&e.createObject("HUD"));
    s.viewerRelay = ObjectRef(&e.createObject("ViewerHUD"));

    // --- Game components, level first, so controllers can rely on it ---
    auto run = [](Role role, GameObject& o, const MapScene& scene, int i) { runAttachHooks(role, o, scene, i); };
    eachRef(Role::Geometry, s.geometry, s, run);
    eachRef(Role::Checkpoint, s.checkpoints, s, run);
    eachRef(Role::Lift, s.lifts, s, run);
    eachRef(Role::Announcer, s.announcers, s, run);
    eachRef(Role::Teleporter, s.teleporters, s, run);
    eachRef(Role::Spinner, s.spinners, s, run);
    eachRef(Role::Billboard, s.billboards, s, run);
    eachRef(Role::RespawnPoint, s.respawnPoints, s, run);
    run(Role::PlayerPlaceholder, player, s, 0);
    run(Role::PlayerScreen, *s.gameCanvas, s, 0);
    run(Role::ViewerScreen, *s.viewCanvas, s, 0);
    run(Role::FrameCounter, *s.hud.fpsCounter, s, 0);
    run(Role::ConfigReader, *s.configReader, s, 0);
    run(Role::RaceController, race, s, 0);
    run(Role::SceneManager, *s.sceneManager, s, 0);
    run(Role::PlayerRelay, *s.playerRelay, s, 0);
    run(Role::ViewerRelay, *s.viewerRelay, s, 0);
    s.data = nullptr;  // the map data belongs to the caller
    return s;
}

}  // namespace scenes
