#include "platform/render/ViewCulling.h"

#include <cmath>

namespace render {

Bounds boundsOf(const glm::mat4& model) {
    // Half the diagonal of the unit cube, stretched by each axis' scale.
    const float x = glm::length(glm::vec3(model[0])), y = glm::length(glm::vec3(model[1])),
                z = glm::length(glm::vec3(model[2]));
    return {glm::vec3(model[3]), 0.5f * std::sqrt(x * x + y * y + z * z)};
}

ViewVolume::ViewVolume(const glm::mat4& m) {
    // Rows of the matrix, combined (Gribb and Hartmann).
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes_ = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (glm::vec4& p : planes_) p /= glm::length(glm::vec3(p));
}

bool ViewVolume::overlaps(const Bounds& b) const {
    for (const glm::vec4& p : planes_)
        if (glm::dot(glm::vec3(p), b.centre) + p.w < -b.radius) return false;
    return true;
}

}  // namespace render
