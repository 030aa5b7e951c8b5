#include "scenes/ColliderAttach.h"

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"

namespace scenes {

// The single place where map objects get their physics shape: an oriented
// box for blocks, deadly floors, the finish, teleport pads and surf ramps
// (a tilted box rides like a ramp), a trigger box for checkpoint, lift and
// announcer zones. The BoxVolume keeps the file's box for tools, the
// renderer and the bot.
void attachBoxCollider(engine::GameObject& object, const engine::vec3& size, bool isTrigger) {
    auto& volume = object.addComponent<BoxVolume>();
    volume.size = size;
    volume.isTrigger = isTrigger;
    auto& box = object.addComponent<physics::BoxCollider>();
    box.setSize(size);
    box.setTrigger(isTrigger);
}

}  // namespace scenes
