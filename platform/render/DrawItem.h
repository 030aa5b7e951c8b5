// What the 3D pass draws: plain data gathered from the scene each frame
// (SceneItems.h), so the gathering is testable without GL.
#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace render {

enum class Shape {
    Box,       // unit cube scaled by the model matrix
    Cylinder,  // unit cylinder about y
};

struct DrawItem {
    Shape shape = Shape::Box;
    glm::mat4 model{1.0f};   // local unit shape -> world
    glm::vec4 colour{1.0f};  // RGBA; alpha < 1 draws translucent
};

struct SceneItems {
    std::vector<DrawItem> world;  // opaque and translucent, in scene order
    std::vector<DrawItem> hands;  // first-person hands, in camera space
};

}  // namespace render
