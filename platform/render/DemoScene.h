// A small stand-in course for looking at the renderer without a map: a floor,
// one block per contact tag, a ramp, two zones, a camera and a HUD whose
// seconds and speed texts follow the scaled clock. Used by `airstrafe view`,
// the window tests and the render benchmark.
#pragma once

namespace engine {
class Engine;
}

namespace render {

// Builds the objects into the engine's current scene.
void buildDemoScene(engine::Engine& engine);

}  // namespace render
