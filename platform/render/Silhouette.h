// A shape drawn where its object is, with no collider behind it: the
// translucent ghost of a recorded run. Game code adds it (header only, no
// GL); the scene gathering (SceneItems.cpp) draws it as an upright cylinder
// of `size` (width, height, depth) centred on the object, turned with it.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <glm/glm.hpp>

namespace render {

class Silhouette : public engine::Component {
public:
    engine::vec3 size{0.6f, 1.8f, 0.6f};
    glm::vec4 colour{0.55f, 0.85f, 1.0f, 0.35f};  // alpha < 1: translucent
};

}  // namespace render
