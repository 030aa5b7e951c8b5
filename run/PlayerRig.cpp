/*
 * Assembles a player object from a controller, a matching capsule, a rigid body, a camera child
 * and the BHopController. buildPlayer creates a fresh object and hands it to buildPlayerOn, which
 * does the fitting and also serves objects that already exist.
 */
#include "run/PlayerRig.h"

#include "platform/engine/Engine.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "run/BHopController.h"

namespace run {

BHopController& buildPlayer(engine::Engine& engine, const PlayerRigOptions& options) {
    engine::Engine::BuildScope scope(engine);
    return buildPlayerOn(engine.createObject(options.name), options);
}

BHopController& buildPlayerOn(engine::GameObject& player, const PlayerRigOptions& options) {
    engine::Engine& engine = player.engine();
    engine::Engine::BuildScope scope(engine);
    player.setTag(kPlayerTag);
    player.transform().setPositionAndRotation(options.position, engine::fromEuler(0.0f, options.yawDegrees, 0.0f));

    auto& cc = player.addComponent<physics::CharacterController>();
    cc.setCenter({0.0f, 0.0f, 0.0f});
    auto& capsule = player.addComponent<physics::CapsuleCollider>();
    // The collider copies the controller's size, so the two shapes agree; a changed controller
    // default carries over by itself.
    capsule.setRadius(cc.radius());
    capsule.setHeight(cc.height());
    auto& body = player.addComponent<physics::Rigidbody>();
    // Character-controller motion is the normal state: SurfEnable(false).
    body.setKinematic(true);
    body.setUseGravity(false);

    engine::GameObject& camera = engine.createObject("Main Camera", &player);
    // The offset is local to the capsule's centre: a player placed at height 1.0 sees from 1.7.
    camera.transform().setLocalPosition({0.0f, kCameraHeight, 0.0f});

    auto& bhop = player.addComponent<BHopController>();
    bhop.isLocal = options.isLocal;
    bhop.main_cam = &camera;
    return bhop;
}

}  // namespace run
