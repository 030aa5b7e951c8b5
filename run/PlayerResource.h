// The networked objects a map scene creates through the room client:
// "FPSControllerBhop" for solo players and hosts (the player rig with its
// network identity, broadcast handler, first-person camera child
// "FirstPersonCharacter" with the "hands" under it, and floating name
// label) and
// "FPSControllerSpectator" for viewers.
#pragma once

#include "core/LocalPlayer.h"

namespace engine {
class Engine;
}

namespace run {

inline constexpr char kPlayerResource[] = "FPSControllerBhop";
inline constexpr char kSpectatorResource[] = "FPSControllerSpectator";
inline constexpr const char* kLocalPlayerName = core::kLocalPlayerName;  // the owner's copy
inline constexpr char kLocalSpectatorName[] = "spectator_local";
inline constexpr char kFirstPersonChild[] = "FirstPersonCharacter";
inline constexpr char kMainCameraTag[] = "MainCamera";  // the camera billboards face

void registerPlayerResources(engine::Engine& engine);

}  // namespace run
