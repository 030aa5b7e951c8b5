// One frame of movement on a course of 1,000 boxes (900 floor tiles and 100
// pillars). Both sides walk the same way: forward, turning right at 180
// degrees per second, jumping on every landing.
//   Ours: BHopController's frame step (turn, ground step, collide-and-slide
//         move on convex sweeps, contact handlers), the physics step excluded.
//   Peer: btKinematicCharacterController's preStep + playerStep with the same
//         capsule, plus the broadphase pair update its ghost object needs
//         (our controller needs none), the rest of the world step excluded.
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "run/BHopController.h"
#include "run/PlayerRig.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Box {
    engine::vec3 center, size;
};

std::vector<Box> course() {
    std::vector<Box> boxes;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            boxes.push_back({{(i - 15) * 4.0f, -0.5f, (j - 15) * 4.0f}, {4, 1, 4}});
    for (int k = 0; k < 100; ++k) {
        // Pillars on a ring around the walk, so it brushes a few of them.
        const float a = static_cast<float>(k) * 0.0628f;
        const float r = k % 2 ? 3.6f : 20.0f + static_cast<float>(k % 7) * 5.0f;
        boxes.push_back({{r * std::sin(a), 1.5f, r * std::cos(a)}, {0.6f, 3, 0.6f}});
    }
    return boxes;
}

constexpr double kFrame = 1.0 / 60.0;
constexpr float kTurnDegPerSec = 180.0f;  // 60 x sensitivity 3

void BM_OurControllerFrame(benchmark::State& state) {
    Globals::isSpeedrun = Globals::isSurfMode = false;
    prefs::installStore(prefs::PreferenceStore::open(""));
    prefs::store().setFloat("sensitivity", 3.0f);
    prefs::store().setInt("useButtons", 1);
    engine::Engine e;
    physics::PhysicsWorld world(e);
    input::ScriptedInput in;
    input::InputPoller poller(e, in);
    for (const Box& b : course()) {
        engine::GameObject& o = e.createObject("box");
        o.transform().setPosition(b.center);
        o.addComponent<physics::BoxCollider>().setSize(b.size);
    }
    run::PlayerRigOptions rig;
    rig.position = {0, 1.08f, 0};
    BHopController& bhop = run::buildPlayer(e, rig);
    e.runFrame(kFrame);
    bhop.setupControls();
    bhop.speed = bhop.defSpeed;
    bhop.AddTouch();
    bhop.lastTouch(2);
    bhop.rightStrafeOn();
    e.runFrames(30, kFrame);  // settle into the hop; physics world built
    for (auto _ : state) bhop.lateUpdate();  // one frame step at the last frame time
    state.counters["speed"] = bhop.speed;
}
BENCHMARK(BM_OurControllerFrame)->Unit(benchmark::kMicrosecond);

void BM_BulletKinematicControllerFrame(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostPairs;
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const Box& b : course()) {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(b.center.x, b.center.y, b.center.z)));
        o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        objects.push_back(std::move(o));
    }
    btCapsuleShape capsule(0.5f, 1.0f);
    btPairCachingGhostObject ghost;
    ghost.setCollisionShape(&capsule);
    ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.08f, 0)));
    world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter,
                             btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
    btKinematicCharacterController kcc(&ghost, &capsule, 0.3f, btVector3(0, 1, 0));
    kcc.setGravity(btVector3(0, -15, 0));
    kcc.setJumpSpeed(5.2f);
    kcc.setMaxSlope(btRadians(45.0f));
    const float dt = static_cast<float>(kFrame);
    float yaw = 0.0f;
    const float speed = 4.0f;
    auto frame = [&] {
        yaw += kTurnDegPerSec * dt;
        const float r = yaw * SIMD_PI / 180.0f;
        if (kcc.onGround()) kcc.jump();
        kcc.setWalkDirection(btVector3(std::sin(r), 0, std::cos(r)) * speed * dt);
        world.computeOverlappingPairs();
        kcc.preStep(&world);
        kcc.playerStep(&world, dt);
    };
    for (int i = 0; i < 30; ++i) frame();
    for (auto _ : state) frame();
    world.removeCollisionObject(&ghost);
    for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BulletKinematicControllerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
