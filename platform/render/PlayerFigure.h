// Another player drawn as a figure rather than its capsule: legs, body,
// arms and a head with a visor on the side it faces, its arm held out with
// what its hands hold (the weapon model and skin colours of its "hands"
// object, or nothing while those are hidden). Only the object's yaw turns
// the figure, so it stands upright whatever its camera looks at.
#pragma once

#include "platform/engine/Math.h"
#include "platform/render/DrawItem.h"
#include "platform/render/HandsLook.h"

#include <vector>

namespace render {

// `base` is the world position of the figure's feet, `yawDegrees` where it
// faces, `height` its standing height; `held` null draws empty hands.
void addPlayerFigure(const engine::vec3& base, float yawDegrees, float height, const glm::vec4& body,
                     const HandsLook* held, std::vector<DrawItem>& out);

}  // namespace render
