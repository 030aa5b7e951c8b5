// Whether an object that touched a level trigger is this peer's own player.
#pragma once

namespace engine {
class GameObject;
}
class BHopController;

namespace run {

// The object's player controller when it is owned locally (its network
// identity says so; a player without one counts when its controller is
// marked local); nullptr otherwise.
BHopController* localPlayerController(engine::GameObject& object);
// Whether the object's network identity is owned locally (false without one).
bool ownedLocally(engine::GameObject& object);

}  // namespace run
