#include "platform/render/SceneItems.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/HandsLook.h"
#include "platform/render/PlayerFigure.h"
#include "platform/render/Silhouette.h"

#include <glm/gtc/matrix_transform.hpp>

#include <optional>

namespace render {

namespace {
const glm::vec4 kGround(0.62f, 0.62f, 0.60f, 1.0f);
const glm::vec4 kSkin(0.86f, 0.67f, 0.52f, 1.0f);
const glm::vec4 kCheckpointZone(1.0f, 0.85f, 0.2f, kZoneAlpha);
const glm::vec4 kLiftZone(0.2f, 0.85f, 1.0f, kZoneAlpha);
const glm::vec4 kSpinner(0.95f, 0.95f, 0.85f, 1.0f);
const glm::vec4 kBillboard(0.45f, 0.33f, 0.22f, 1.0f);

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Trigger zones are invisible in play except the two a runner steers for;
// the map builder names them "checkpoint_N" and "lift_N". Others (announcer
// zones) stay hidden.
std::optional<glm::vec4> zoneColour(const engine::GameObject& o) {
    if (startsWith(o.name(), "checkpoint")) return kCheckpointZone;
    if (startsWith(o.name(), "lift")) return kLiftZone;
    return std::nullopt;
}

// Spinners and billboards are plain objects under "props": a spinner shows
// as a cross of two blades turned with its object, a billboard as a board
// facing where its object faces.
void addProp(const engine::GameObject& o, std::vector<DrawItem>& out) {
    const glm::mat4 world = o.transform().localToWorld();
    auto piece = [&](engine::vec3 size, glm::vec4 colour) {
        out.push_back({Shape::Box, glm::scale(world, size), colour});
    };
    if (o.name().find("billboard") != std::string::npos) {
        piece({2.0f, 1.0f, 0.06f}, kBillboard);
    } else {
        piece({1.2f, 0.16f, 0.06f}, kSpinner);
        piece({0.16f, 1.2f, 0.06f}, kSpinner);
    }
}

glm::mat4 shapeMatrix(const engine::GameObject& o, const engine::vec3& centre, const engine::vec3& size) {
    return glm::scale(glm::translate(o.transform().localToWorld(), centre), size);
}

bool isUnder(const engine::GameObject& o, const engine::GameObject* root) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

const engine::GameObject* findDescendant(const engine::GameObject& root, std::string_view name) {
    for (const engine::GameObject* child : root.children()) {
        if (child->name() == name) return child;
        if (const engine::GameObject* deeper = findDescendant(*child, name)) return deeper;
    }
    return nullptr;
}

// Simple first-person hands at the lower right, in camera space (x right,
// y up, z forward): a forearm, the glove, and what the hand holds, in the
// skin colours of `look`.
void addHands(const HandsLook* look, std::vector<DrawItem>& out) {
    auto box = [&](engine::vec3 at, engine::vec3 size, glm::vec4 colour, float pitch) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), at);
        m = glm::rotate(m, glm::radians(pitch), engine::vec3(1, 0, 0));
        out.push_back({Shape::Box, glm::scale(m, size), colour});
    };
    const HandsLook plain;
    const HandsLook& l = look ? *look : plain;
    const glm::vec4 dark = l.weapon * glm::vec4(0.45f, 0.45f, 0.45f, 1.0f);  // grips and barrels
    box({0.28f, -0.30f, 0.45f}, {0.09f, 0.09f, 0.42f}, kSkin, -12.0f);
    box({0.28f, -0.26f, 0.66f}, {0.11f, 0.11f, 0.10f}, l.glove, -12.0f);
    switch (l.held) {
        case HandsLook::Held::Nothing: break;
        case HandsLook::Held::Knife:
            box({0.28f, -0.22f, 0.80f}, {0.015f, 0.05f, 0.22f}, l.weapon, -20.0f);
            break;
        case HandsLook::Held::Pistol:
            box({0.28f, -0.20f, 0.76f}, {0.04f, 0.06f, 0.20f}, l.weapon, -8.0f);   // slide
            box({0.28f, -0.25f, 0.70f}, {0.035f, 0.09f, 0.05f}, dark, -8.0f);     // grip
            break;
        case HandsLook::Held::Rifle:
            box({0.26f, -0.20f, 0.78f}, {0.05f, 0.08f, 0.40f}, l.weapon, -6.0f);  // body
            box({0.26f, -0.26f, 0.80f}, {0.035f, 0.10f, 0.05f}, dark, 6.0f);      // magazine
            box({0.26f, -0.17f, 1.02f}, {0.02f, 0.02f, 0.20f}, dark, -6.0f);      // barrel
            break;
        case HandsLook::Held::Sniper:
            box({0.26f, -0.20f, 0.82f}, {0.05f, 0.07f, 0.50f}, l.weapon, -5.0f);  // body
            box({0.26f, -0.15f, 0.78f}, {0.03f, 0.03f, 0.20f}, dark, -5.0f);      // scope
            box({0.26f, -0.18f, 1.12f}, {0.018f, 0.018f, 0.26f}, dark, -5.0f);    // barrel
            break;
    }
}
}  // namespace

glm::vec4 tagColour(std::string_view tag) {
    if (tag == "Deadly") return {0.85f, 0.16f, 0.12f, 1.0f};
    if (tag == "Finish") return {0.20f, 0.80f, 0.30f, 1.0f};
    if (tag == "Teleport") return {0.55f, 0.30f, 0.90f, 1.0f};
    if (tag == "SurfPlanka") return {0.95f, 0.60f, 0.15f, 1.0f};
    if (tag == "Player") return {0.25f, 0.45f, 0.85f, 1.0f};
    return kGround;
}

SceneItems collectSceneItems(const engine::Engine& engine) {
    SceneItems items;
    const engine::GameObject* self = engine.find("playa_local");
    for (const auto& owned : engine.objects()) {
        const engine::GameObject& o = *owned;
        if (!o.activeInHierarchy() || o.destroyPending()) continue;
        // The player's own body would fill the view; its hands are drawn instead.
        if (self && isUnder(o, self)) continue;
        if (const auto* ghost = o.getComponent<Silhouette>(); ghost && ghost->enabled())
            items.world.push_back({Shape::Cylinder, shapeMatrix(o, {0.0f, 0.0f, 0.0f}, ghost->size), ghost->colour});
        for (const physics::Collider* c : o.getComponents<physics::Collider>()) {
            if (!c->enabled()) continue;
            glm::vec4 colour = tagColour(o.tag());
            if (c->isTrigger()) {
                const auto zone = zoneColour(o);
                if (!zone) continue;
                colour = *zone;
            }
            if (const auto* box = dynamic_cast<const physics::BoxCollider*>(c)) {
                items.world.push_back({Shape::Box, shapeMatrix(o, c->center(), box->size()), colour});
            } else if (const auto* sphere = dynamic_cast<const physics::SphereCollider*>(c)) {
                const float d = sphere->radius() * 2.0f;
                items.world.push_back({Shape::Cylinder, shapeMatrix(o, c->center(), {d, d, d}), colour});
            } else if (const auto* capsule = dynamic_cast<const physics::CapsuleCollider*>(c)) {
                if (o.tag() == "Player") {
                    // Another player: a figure facing its way, holding what its hands hold.
                    const engine::vec3 centre = o.transform().transformPoint(c->center());
                    const engine::vec3 feet = centre - engine::vec3(0.0f, capsule->height() * 0.5f, 0.0f);
                    // Its hands sit under its camera, which is off on other
                    // players' copies: their own flag says whether they show.
                    const engine::GameObject* hands = findDescendant(o, "hands");
                    const HandsLook* held = hands && hands->activeSelf() ? hands->getComponent<HandsLook>() : nullptr;
                    addPlayerFigure(feet, engine::yawOf(o.transform().rotation()), capsule->height(), colour, held,
                                    items.world);
                    continue;
                }
                const float d = capsule->radius() * 2.0f;
                items.world.push_back(
                    {Shape::Cylinder, shapeMatrix(o, c->center(), {d, capsule->height(), d}), colour});
            }
        }
    }

    if (const engine::GameObject* props = engine.find("props"))
        for (const engine::GameObject* prop : props->children())
            if (prop->activeInHierarchy()) addProp(*prop, items.world);

    if (self) {
        const engine::GameObject* hands = findDescendant(*self, "hands");
        if (hands && hands->activeInHierarchy()) addHands(hands->getComponent<HandsLook>(), items.hands);
    }
    return items;
}

}  // namespace render
