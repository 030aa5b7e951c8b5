#include "platform/engine/Math.h"

#include <cmath>

namespace engine {

quat angleAxis(float degrees, const vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

quat fromEuler(const vec3& degrees) {
    return angleAxis(degrees.y, kUp) * angleAxis(degrees.x, kRight) * angleAxis(degrees.z, kForward);
}

namespace {
float wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

vec3 toEuler(const quat& qIn) {
    quat q = glm::normalize(qIn);
    // Matrix of q = Ry * Rx * Rz; read the angles back from its entries.
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]: m[2][1] is row 1, column 2.
    float sinPitch = -m[2][1];
    sinPitch = std::fmax(-1.0f, std::fmin(1.0f, sinPitch));
    float pitch = std::asin(sinPitch);
    float yaw, roll;
    if (std::fabs(sinPitch) < 0.99999f) {
        yaw = std::atan2(m[2][0], m[2][2]);
        roll = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold roll into yaw.
        yaw = std::atan2(-m[0][2], m[0][0]);
        roll = 0.0f;
    }
    return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

float yawOf(const quat& q) {
    vec3 f = q * kForward;
    return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace engine
