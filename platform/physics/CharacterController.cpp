#include "platform/physics/CharacterController.h"

#include "platform/engine/GameObject.h"
#include "platform/engine/Ref.h"
#include "platform/physics/detail/Access.h"
#include "platform/physics/detail/BulletConvert.h"
#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace physics {

namespace {
// Collide-and-slide passes per move: a corner needs two, a third catches the
// floor under it.
constexpr int kMaxSlides = 4;
// Moves shorter than this are dropped (no sweep, no touch reported).
constexpr float kMinMoveDistance = 1e-5f;
// A touch counts as "below" when its normal leans up by more than this
// (the lower half of the capsule); "above" when it leans down.
constexpr float kBelowNormalY = 0.01f;
// Gap kept between the skin and a touched surface.
constexpr float kContactOffset = 1e-3f;
// Floor of |cos| between move and normal when backing off along the move.
constexpr float kMinApproachCos = 0.05f;
// A slide leaves a touched surface a hair's breadth apart, so rounding can
// never turn the slid motion back into the surface and pin the body there.
constexpr float kSlideOverbounce = 1.001f;

bool finite(const engine::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float positive(float v, float fallback) { return std::isfinite(v) && v > 0.0f ? v : fallback; }
}  // namespace

void CharacterController::setRadius(float r) {
    radius_ = positive(r, radius_);
    changed();
}
void CharacterController::setHeight(float h) {
    height_ = positive(h, height_);
    changed();
}
void CharacterController::setSkinWidth(float w) {
    skinWidth_ = std::isfinite(w) && w >= 0.0f ? w : skinWidth_;
    changed();
}
void CharacterController::setSlopeLimit(float degrees) {
    slopeLimit_ = std::isfinite(degrees) ? std::clamp(degrees, 0.0f, 90.0f) : slopeLimit_;
}
void CharacterController::setStepOffset(float offset) {
    stepOffset_ = std::isfinite(offset) && offset >= 0.0f ? offset : stepOffset_;
}
void CharacterController::setCenter(const engine::vec3& c) {
    if (!finite(c)) return;
    center_ = c;
    changed();
}

void CharacterController::changed() {
    if (auto* w = detail::worldOf(*this)) w->markDirty(gameObject());
}

void CharacterController::onEnable() {
    if (auto* w = detail::worldOf(*this)) w->addController(*this);
}

void CharacterController::onDisable() {
    if (auto* w = detail::worldOf(*this)) w->removeController(*this);
}

int CharacterController::Move(const engine::vec3& motion) {
    flags_ = kCollidedNone;
    if (!isActiveAndEnabled() || !finite(motion)) return flags_;
    detail::WorldImpl* w = detail::worldOf(*this);
    if (!w) return flags_;
    w->buildDirty();
    detail::Entry* e = w->entryFor(gameObject());
    if (!e || !e->controllerShape) return flags_;

    engine::GameObject& self = gameObject();
    const engine::ObjectId selfId = self.id();
    engine::Transform& t = transform();
    const engine::vec3 offset = t.rotation() * center_;
    btVector3 pos = detail::toBt(t.position() + offset);
    btVector3 remaining = detail::toBt(motion);
    const btScalar cosSlope = std::cos(glm::radians(slopeLimit_));

    auto place = [&] {
        t.setPosition(detail::toGlm(pos) - offset);
        w->moveControllerObject(*e, pos);
    };

    for (int pass = 0; pass < kMaxSlides; ++pass) {
        const btScalar len = remaining.length();
        if (len < kMinMoveDistance) break;
        const btVector3 dir = remaining / len;
        detail::SweepHit hit;
        // The swept capsule is the controller's capsule grown by the skin, so
        // a surface within the skin counts as touched (standing on a floor).
        if (!w->sweep(*e, *e->controllerShape, pos, pos + remaining, hit)) {
            pos += remaining;
            break;
        }
        const btVector3 n = hit.normal;
        // Stop a hair before the touch so the next sweep starts clear of it.
        const btScalar along = std::max(std::fabs(dir.dot(n)), btScalar(kMinApproachCos));
        const btScalar travel = std::clamp(hit.fraction * len - kContactOffset / along, btScalar(0), len);
        pos += dir * travel;
        if (n.y() > kBelowNormalY)
            flags_ |= kCollidedBelow;
        else if (n.y() < -kBelowNormalY)
            flags_ |= kCollidedAbove;
        else
            flags_ |= kCollidedSides;

        place();  // handlers see the body where it touched
        const detail::Handle* h = detail::WorldImpl::handleOf(hit.object);
        engine::ControllerHit report;
        report.other = h->entry->object;
        report.point = detail::toGlm(hit.point);
        report.normal = detail::toGlm(n);
        report.moveDirection = detail::toGlm(dir);
        report.moveLength = len;
        const engine::vec3 placed = t.position();
        const std::size_t count = self.components().size();
        for (std::size_t i = 0; i < count && i < self.components().size(); ++i) {
            engine::Component& c = *self.components()[i];
            if (c.enabled()) c.onControllerColliderHit(report);
            if (!engine::isAlive(selfId)) return flags_;
        }
        // A handler may have switched the controller off (free-body motion)
        // or moved the object; either ends this move where it stands.
        if (!isActiveAndEnabled() || t.position() != placed) return flags_;
        w = detail::worldOf(*this);
        if (!w) return flags_;
        w->buildDirty();
        e = w->entryFor(self);
        if (!e || !e->controllerShape) return flags_;

        const btVector3 motionLeft = dir * (len - travel);
        const bool steep = n.y() > 0.0f && n.y() < cosSlope;
        btVector3 rest;
        if (steep && motionLeft.y() > 0.0f) {
            // Rising (a jump) against a slope steeper than the limit: it stops
            // the horizontal motion like a wall and the rise goes on, so a
            // capsule resting between two edges can still jump out.
            btVector3 flat(motionLeft.x(), 0.0f, motionLeft.z());
            btVector3 across(n.x(), 0.0f, n.z());
            if (across.length2() > btScalar(1e-12)) {
                across.normalize();
                const btScalar into = flat.dot(across);
                if (into < 0.0f) flat -= across * (into * kSlideOverbounce);
            }
            rest = flat + btVector3(0.0f, motionLeft.y(), 0.0f);
        } else {
            const btScalar into = motionLeft.dot(n);
            rest = motionLeft - n * (into < 0.0f ? into * kSlideOverbounce : into);  // slide along the surface
            // Slopes steeper than the limit are walls: sliding does not climb them.
            if (steep && rest.y() > 0.0f) rest.setY(0.0f);
        }
        remaining = rest;
    }
    place();
    return flags_;
}

}  // namespace physics
