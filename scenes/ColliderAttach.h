// Gives a scene object its box collider. The object's transform already
// holds the box's centre and rotation; this adds the shape.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {
class GameObject;
}

namespace scenes {

// The box a map file gave this object (full size, world units), kept for
// tools, the renderer and the bot.
class BoxVolume : public engine::Component {
public:
    engine::vec3 size{1.0f};
    bool isTrigger = false;
};

void attachBoxCollider(engine::GameObject& object, const engine::vec3& size, bool isTrigger);

}  // namespace scenes
