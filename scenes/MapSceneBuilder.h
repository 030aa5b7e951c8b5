// Turns loaded map data into the objects of a map scene: the level's
// tagged geometry with colliders, the player placeholder "player", the
// respawn points, the trigger objects, the player and viewer screens, the
// scene texts, the chat canvas and the objects of the scene manager, the
// HUD relays, the race controller and the remote configuration reader.
// Game components are put on them by the attach hooks (AttachHooks.h).
#pragma once

#include "scenes/MapData.h"
#include "scenes/MapScene.h"

namespace engine {
class Engine;
}

namespace scenes {

// Identity number of the race controller, equal on every peer.
inline constexpr int kRaceControllerSceneId = 1;

MapScene buildMapScene(engine::Engine& e, const MapData& map);

}  // namespace scenes
