// The first-person view: where the camera is, where it looks and how wide.
// Pure math on scene state, no GL, so it is testable headless.
//
// The world is left-handed (y up, +z forward, +x right); OpenGL's eye space
// looks down -z. The view matrix therefore mirrors z after inverting the
// camera's world transform.
#pragma once

#include "platform/engine/Math.h"

#include <functional>
#include <optional>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace render {

inline constexpr float kDefaultFieldOfView = 60.0f;  // degrees, vertical
inline constexpr float kNearPlane = 0.05f;           // world units
inline constexpr float kFarPlane = 2000.0f;

struct CameraView {
    engine::vec3 position{0.0f};
    engine::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = kDefaultFieldOfView;  // vertical, degrees

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    engine::vec3 forward() const { return rotation * engine::kForward; }
};

// The vertical field of view of a camera object, degrees. The game keeps it
// on its own components, so the program that knows them supplies this.
using FieldOfViewLookup = std::function<float(const engine::GameObject& camera)>;

// The first of the game's camera paths (GameLook::cameras) the scene has:
// the player's first-person camera, else a viewer's, else a free one. Empty
// when the scene has none (the renderer then draws the UI only). Without a
// lookup the field of view is kDefaultFieldOfView.
std::optional<CameraView> findCamera(const engine::Engine& engine, const FieldOfViewLookup& fieldOfView = {});

// The view from one object.
CameraView cameraOf(const engine::GameObject& object, float fieldOfView = kDefaultFieldOfView);

}  // namespace render
