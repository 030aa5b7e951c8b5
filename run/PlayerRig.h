// The player object as a map scene sets it up: a capsule character
// controller, a kinematic free body with its own capsule collider, a
// first-person camera child "Main Camera" and the BHopController, tagged
// "Player". Used by scene builders, `sim`, tests and benchmarks alike.
#pragma once

#include "core/LocalPlayer.h"

#include "platform/engine/Math.h"

#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class BHopController;

namespace run {

inline constexpr char kPlayerTag[] = "Player";
inline constexpr float kCameraHeight = 0.7f;  // eye above the capsule's centre

struct PlayerRigOptions {
    std::string name = core::kLocalPlayerName;
    engine::vec3 position{0.0f};  // capsule centre
    float yawDegrees = 0.0f;
    bool isLocal = true;
};

BHopController& buildPlayer(engine::Engine& engine, const PlayerRigOptions& options);
// The same parts on an existing object (a resource's root); options.name is not used.
BHopController& buildPlayerOn(engine::GameObject& player, const PlayerRigOptions& options);

}  // namespace run
