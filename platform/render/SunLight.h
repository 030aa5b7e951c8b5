// The sun: one directional light, and the box it casts shadows in. Pure
// math, no GL, so it is testable headless.
#pragma once

#include <glm/glm.hpp>

namespace render {

// Travel direction of sunlight: from above, a little to the right and
// behind the start, so course blocks throw their shadows forward-left.
glm::vec3 sunDirection();

// World -> shadow-map clip space for a square map of mapSize texels covering
// `distance` world units around `focus`, seen along the sun. The box moves
// in whole texels, so shadows stand still while the camera moves.
glm::mat4 sunViewProjection(const glm::vec3& focus, float distance, int mapSize);

}  // namespace render
