#include "platform/render/CameraView.h"

#include "platform/engine/Engine.h"
#include "platform/render/GameLook.h"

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
    engine::GameObject* cam = nullptr;
    for (const std::string& path : gameLook().cameras)
        if ((cam = engine.find(path))) break;
    if (!cam) return std::nullopt;
    return cameraOf(*cam, fieldOfView ? fieldOfView(*cam) : kDefaultFieldOfView);
}

}  // namespace render
