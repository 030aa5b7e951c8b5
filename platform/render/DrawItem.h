// What the 3D pass draws: plain data gathered from the scene each frame
// (SceneItems.h), so the gathering is testable without GL.
#pragma once

#include "platform/render/WorldTheme.h"

#include <glm/glm.hpp>

#include <vector>

namespace render {

enum class Shape {
    Box,       // unit cube scaled by the model matrix
    Cylinder,  // unit cylinder about y
};

// What a world item is made of, by its tag or zone: the theme's palette
// gives its colour and the shader its pattern. Plain items keep `colour`.
enum class Surface { Plain = 0, Ground = 1, Hazard = 2, Finish = 3, Teleport = 4, Surf = 5, Lift = 6, Checkpoint = 7 };

struct DrawItem {
    Shape shape = Shape::Box;
    glm::mat4 model{1.0f};   // local unit shape -> world
    glm::vec4 colour{1.0f};  // RGBA; alpha < 1 draws translucent
    Surface surface = Surface::Plain;
};

struct SceneItems {
    Theme theme = Theme::Concrete;  // the level's WorldTheme
    std::vector<DrawItem> world;  // opaque and translucent, in scene order
    std::vector<DrawItem> hands;  // first-person hands, in camera space
};

}  // namespace render
