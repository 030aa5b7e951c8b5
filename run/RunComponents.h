// One entry point for the game components of a run: registers the networked
// player resources with the engine and the attach hooks that put the scene
// manager, the HUD relay, the race controller, the configuration reader,
// the frame counter and the level triggers on every map scene. Call it
// after scenes::registerMapScenes; calling it again replaces the hooks.
#pragma once

namespace engine {
class Engine;
}

namespace run {

void registerRunComponents(engine::Engine& engine);
// Removes the attach hooks (the resources stay with their engine).
void unregisterRunComponents();

}  // namespace run
