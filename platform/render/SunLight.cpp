#include "platform/render/SunLight.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace render {

glm::vec3 sunDirection() { return glm::normalize(glm::vec3(-0.35f, -1.0f, 0.5f)); }

glm::mat4 sunViewProjection(const glm::vec3& focus, float distance, int mapSize) {
    const glm::vec3 dir = sunDirection();
    // The depth range reaches far above and below the focus: tall walls and
    // deep pits between the sun and the ground still cast.
    const float depth = distance * 4.0f;
    const glm::mat4 view = glm::lookAt(glm::vec3(0.0f) - dir * depth * 0.5f, glm::vec3(0.0f), glm::vec3(0, 0, 1));
    // Snap the focus to the texel grid in light space.
    glm::vec4 centre = view * glm::vec4(focus, 1.0f);
    const float texel = 2.0f * distance / static_cast<float>(mapSize > 0 ? mapSize : 1);
    centre.x = std::floor(centre.x / texel) * texel;
    centre.y = std::floor(centre.y / texel) * texel;
    const glm::mat4 projection = glm::ortho(centre.x - distance, centre.x + distance, centre.y - distance,
                                            centre.y + distance, -centre.z - depth, -centre.z + depth);
    return projection * view;
}

}  // namespace render
