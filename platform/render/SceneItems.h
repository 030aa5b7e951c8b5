// Gathers what the 3D pass draws from the scene: every active box, sphere
// and capsule collider as a shape in its tag's colour, checkpoint and lift
// zones translucent, spinners and billboards, and the local player's hands.
// Reads scene state only and keeps nothing between frames.
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/DrawItem.h"

#include <string_view>

namespace engine {
class Engine;
}

namespace render {

// Solid colour of a level object by its tag; zones are drawn with this
// colour at kZoneAlpha.
glm::vec4 tagColour(std::string_view tag);
inline constexpr float kZoneAlpha = 0.3f;

// Every frame's draw list, built fresh from the scene.
SceneItems collectSceneItems(const engine::Engine& engine);

}  // namespace render
