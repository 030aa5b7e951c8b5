#include "platform/render/CameraView.h"

#include "platform/engine/Engine.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render {

glm::mat4 CameraView::view() const {
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation);
    const glm::mat4 mirrorZ = glm::scale(glm::mat4(1.0f), engine::vec3(1.0f, 1.0f, -1.0f));
    return mirrorZ * glm::inverse(world);
}

glm::mat4 CameraView::projection(float aspect) const {
    return glm::perspective(glm::radians(fieldOfView), aspect > 0.0f ? aspect : 1.0f, kNearPlane, kFarPlane);
}

CameraView cameraOf(const engine::GameObject& object, float fieldOfView) {
    CameraView view;
    // Outside (0, 180) no projection exists; keep the default view.
    view.fieldOfView = fieldOfView > 0.0f && fieldOfView < 180.0f ? fieldOfView : kDefaultFieldOfView;
    view.position = object.transform().position();
    view.rotation = object.transform().rotation();
    return view;
}

std::optional<CameraView> findCamera(const engine::Engine& engine, const FieldOfViewLookup& fieldOfView) {
    // The networked player's camera child is "FirstPersonCharacter"; the bare rig's is "Main Camera".
    engine::GameObject* cam = engine.find("playa_local/FirstPersonCharacter");
    if (!cam) cam = engine.find("playa_local/Main Camera");
    // A viewer has no player: its view camera is the orbit (or first-person) one.
    if (!cam) cam = engine.find("spectator_local/SpectatorCamera");
    if (!cam) cam = engine.find("Main Camera");
    if (!cam) return std::nullopt;
    return cameraOf(*cam, fieldOfView ? fieldOfView(*cam) : kDefaultFieldOfView);
}

}  // namespace render
