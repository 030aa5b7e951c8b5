// Vector and rotation helpers on glm, in the game's world convention:
// y is up, yaw 0 faces +z, a positive yaw turns towards +x (a right turn),
// a positive pitch looks down. Angles in the API are degrees.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using glm::quat;
using glm::vec2;
using glm::vec3;

inline constexpr vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr vec3 kRight{1.0f, 0.0f, 0.0f};

inline quat identityQuat() { return quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation about one axis by degrees.
quat angleAxis(float degrees, const vec3& axis);

// Euler angles in degrees (pitch about x, yaw about y, roll about z), applied
// roll first, then pitch, then yaw.
quat fromEuler(const vec3& degrees);
inline quat fromEuler(float pitch, float yaw, float roll) { return fromEuler(vec3(pitch, yaw, roll)); }

// The inverse of fromEuler, each angle in [0, 360).
vec3 toEuler(const quat& q);

// Heading of a rotation: the yaw of its forward direction, degrees in (-180, 180].
float yawOf(const quat& q);

}  // namespace engine
