// Turns the touches seen in one physics step into begin / continuing / end
// events by comparing them with the previous step. Knows nothing of Bullet.
#pragma once

#include "platform/engine/Contacts.h"
#include "platform/engine/ObjectId.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace physics::detail {

struct ContactEvent {
    enum class Kind { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerExit };
    Kind kind = Kind::CollisionEnter;
    engine::ObjectId receiver;
    engine::ObjectId other;
    std::vector<engine::ContactPoint> contacts;  // collisions only
    engine::vec3 relativeVelocity{0.0f};
};

class ContactTracker {
public:
    // A rigid body's object touching another object during this step. Points
    // of several manifolds of the same pair are merged.
    void touch(engine::ObjectId body, engine::ObjectId other, const std::vector<engine::ContactPoint>& points,
               const engine::vec3& relativeVelocity);
    // A controller or body overlapping a trigger during this step.
    void overlap(engine::ObjectId trigger, engine::ObjectId participant);

    // Events of this step, in delivery order: ends, then begins, then
    // continuing contacts. Resets for the next step.
    std::vector<ContactEvent> finishStep();

    // Drops every pair that involves the object, without end events.
    void forget(engine::ObjectId id);

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    static std::uint64_t pack(engine::ObjectId id) {
        return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
    }
    static engine::ObjectId unpack(std::uint64_t v) {
        return {static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v & 0xffffffffu)};
    }
    struct Touch {
        std::vector<engine::ContactPoint> contacts;
        engine::vec3 relativeVelocity{0.0f};
    };
    std::map<Key, Touch> touches_;
    std::set<Key> touchedBefore_;
    std::set<Key> overlaps_;
    std::set<Key> overlappedBefore_;
};

}  // namespace physics::detail
