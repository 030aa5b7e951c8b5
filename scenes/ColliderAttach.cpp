#include "scenes/ColliderAttach.h"

#include "platform/engine/GameObject.h"

namespace scenes {

// The single place where map objects get their physics shape. The physics
// library's box collider is attached here once it is part of the build;
// until then the BoxVolume carries the shape.
void attachBoxCollider(engine::GameObject& object, const engine::vec3& size, bool isTrigger) {
    auto& volume = object.addComponent<BoxVolume>();
    volume.size = size;
    volume.isTrigger = isTrigger;
}

}  // namespace scenes
