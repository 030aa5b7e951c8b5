// Which items are worth drawing: a bounding sphere per item, tested against
// the camera's view volume and a draw distance. Pure math, testable headless.
#pragma once

#include <glm/glm.hpp>

#include <array>

namespace render {

// Centre and radius of the sphere around a unit shape (cube or cylinder of
// side 1 centred on the origin) placed by this matrix.
struct Bounds {
    glm::vec3 centre;
    float radius;
};
Bounds boundsOf(const glm::mat4& model);

// The six planes of a view-projection matrix (normals inward).
class ViewVolume {
public:
    explicit ViewVolume(const glm::mat4& viewProjection);
    bool overlaps(const Bounds& b) const;

private:
    std::array<glm::vec4, 6> planes_;
};

}  // namespace render
