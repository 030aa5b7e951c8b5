// The one place where game code puts its components on a map scene's
// objects. The builder creates every object first, then calls the hooks
// registered for each role with the object, the whole scene and the
// object's index within its role (e.g. which checkpoint), before any awake
// runs. Register at start-up; the builder never needs to change.
//
//     scenes::addAttachHook(scenes::Role::Checkpoint,
//         [](engine::GameObject& o, const scenes::MapScene& s, int i) {
//             o.addComponent<respawnTrigger>().respawnID = s.data->checkpoints[i].respawnID;
//         });
#pragma once

#include "scenes/MapScene.h"

#include <functional>

namespace engine {
class GameObject;
}

namespace scenes {

enum class Role {
    Geometry,             // every collider object (tagged)
    Checkpoint,           // checkpoint trigger (respawnID)
    Lift,                 // lift trigger
    Announcer,            // announcer zone (its three flags; an AudioSource is on it)
    Teleporter,           // "Teleport" box; its destination is teleportDestinations[index]
    Spinner,
    Billboard,
    RespawnPoint,         // index = checkpoint number
    PlayerPlaceholder,    // "player"
    PlayerScreen,         // "gameCanvas"
    ViewerScreen,         // "viewCanvas"
    FrameCounter,         // hud.fpsCounter
    ConfigReader,         // "ExcelParser"
    RaceController,       // "RaceController" (has a scene NetworkIdentity)
    SceneManager,         // "GameManager"
    PlayerRelay,          // "HUD" (obmanka)
    ViewerRelay,          // "ViewerHUD"
};

using AttachHook = std::function<void(engine::GameObject& object, const MapScene& scene, int index)>;

// Returns an id for removeAttachHook.
int addAttachHook(Role role, AttachHook hook);
void removeAttachHook(int id);
void clearAttachHooks();

// Called by the builder.
void runAttachHooks(Role role, engine::GameObject& object, const MapScene& scene, int index);

}  // namespace scenes
