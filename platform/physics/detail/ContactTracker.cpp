/*
 * Collects the pairs reported during a step and compares them with those of the step before. Calls
 * to touch and overlap fill the current sets; finishStep turns the differences into events and
 * makes the current sets the previous ones. Collision events go to the reported body, while each
 * trigger change yields two events, one per side.
 */
#include "platform/physics/detail/ContactTracker.h"

namespace physics::detail {

void ContactTracker::touch(engine::ObjectId body, engine::ObjectId other,
                           const std::vector<engine::ContactPoint>& points, const engine::vec3& relativeVelocity) {
    Touch& t = touches_[{pack(body), pack(other)}];
    // A pair may be reported several times in a step: its points add up, but the last reported
    // velocity wins.
    t.contacts.insert(t.contacts.end(), points.begin(), points.end());
    t.relativeVelocity = relativeVelocity;
}

void ContactTracker::overlap(engine::ObjectId trigger, engine::ObjectId participant) {
    overlaps_.insert({pack(trigger), pack(participant)});
}

std::vector<ContactEvent> ContactTracker::finishStep() {
    using Kind = ContactEvent::Kind;
    std::vector<ContactEvent> events;
    auto add = [&events](Kind kind, const Key& key) -> ContactEvent& {
        ContactEvent& e = events.emplace_back();
        e.kind = kind;
        e.receiver = unpack(key.first);
        e.other = unpack(key.second);
        return e;
    };
    // Ends first, so that leaving one surface and touching the next in the
    // same step reads in the order it happened.
    for (const Key& key : touchedBefore_)
        if (!touches_.count(key)) add(Kind::CollisionExit, key);
    for (const Key& key : overlappedBefore_)
        if (!overlaps_.count(key)) {
            add(Kind::TriggerExit, key);
            add(Kind::TriggerExit, {key.second, key.first});
        }
    for (const Key& key : overlaps_)
        if (!overlappedBefore_.count(key)) {
            add(Kind::TriggerEnter, key);
            add(Kind::TriggerEnter, {key.second, key.first});
        }
    for (auto& [key, touch] : touches_) {
        Kind kind = touchedBefore_.count(key) ? Kind::CollisionStay : Kind::CollisionEnter;
        ContactEvent& e = add(kind, key);
        // Only the points are moved out. The keys stay in place and become the previous step's set
        // below.
        e.contacts = std::move(touch.contacts);
        e.relativeVelocity = touch.relativeVelocity;
    }
    touchedBefore_.clear();
    for (const auto& [key, touch] : touches_) touchedBefore_.insert(key);
    touches_.clear();
    overlappedBefore_ = std::move(overlaps_);
    overlaps_.clear();
    return events;
}

void ContactTracker::forget(engine::ObjectId id) {
    std::uint64_t p = pack(id);
    auto involves = [p](const Key& k) { return k.first == p || k.second == p; };
    // Between steps the current sets are empty, so only the previous ones need purging.
    std::erase_if(touchedBefore_, involves);
    std::erase_if(overlappedBefore_, involves);
}

}  // namespace physics::detail
