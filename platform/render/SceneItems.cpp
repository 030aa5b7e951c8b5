#include "platform/render/SceneItems.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/render/GameLook.h"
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

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of reading past it.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Trigger zones are invisible in play except the two a runner steers for;
// the map builder names them "checkpoint_N" and "lift_N". Others (announcer
// zones) stay hidden.
struct Zone {
    glm::vec4 colour;
    Surface surface;
};
std::optional<Zone> zoneOf(const engine::GameObject& o) {
    if (startsWith(o.name(), "checkpoint")) return Zone{kCheckpointZone, Surface::Checkpoint};
    if (startsWith(o.name(), "lift")) return Zone{kLiftZone, Surface::Lift};
    return std::nullopt;
}

Surface tagSurface(std::string_view tag) {
    const TagLook* look = tagLook(tag);
    return look ? look->surface : Surface::Ground;
}

// Spinners and billboards are plain objects under "props": a spinner shows
// as a cross of two blades turned with its object, a billboard as a board
// facing where its object faces.
void addProp(const engine::GameObject& o, std::vector<DrawItem>& out) {
    // Includes the object's own rotation, so a turning spinner turns its blades without further
    // work here.
    const glm::mat4 world = o.transform().localToWorld();
    auto piece = [&](engine::vec3 size, glm::vec4 colour) {
        out.push_back({Shape::Box, glm::scale(world, size), colour});
    };
    // The word may stand anywhere in the name; any other name gives the spinner's cross.
    if (o.name().find("billboard") != std::string::npos) {
        piece({2.0f, 1.0f, 0.06f}, kBillboard);
    } else {
        piece({1.2f, 0.16f, 0.06f}, kSpinner);
        piece({0.16f, 1.2f, 0.06f}, kSpinner);
    }
}

// Applied right to left: the unit shape is sized, moved to the collider's centre in the object's
// own space, then taken to the world. With size (2, 1, 1) and centre (0, 1, 0), the corner (0.5,
// 0.5, 0.5) becomes (1, 1.5, 0.5) before the object's transform. Swapping the first two steps
// would scale the offset as well.
glm::mat4 shapeMatrix(const engine::GameObject& o, const engine::vec3& centre, const engine::vec3& size) {
    return glm::scale(glm::translate(o.transform().localToWorld(), centre), size);
}

// The object itself counts, so the player's root is left out along with its children.
bool isUnder(const engine::GameObject& o, const engine::GameObject* root) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

// Depth first: a child's whole subtree is searched before its next sibling, and the first match
// wins. The root's own name is not tested, and inactive objects are found too, so the caller
// checks for that.
const engine::GameObject* findDescendant(const engine::GameObject& root, std::string_view name) {
    for (const engine::GameObject* child : root.children()) {
        if (child->name() == name) return child;
        if (const engine::GameObject* deeper = findDescendant(*child, name)) return deeper;
    }
    return nullptr;
}

// One box of the hands: its centre and size in its frame, turned by `pitch`
// degrees about x and then `roll` about z (a roll leans it to the left).
struct Part {
    engine::vec3 at, size;
    float pitch = 0.0f;
    float roll = 0.0f;
};

glm::mat4 partMatrix(const glm::mat4& frame, const Part& p) {
    glm::mat4 m = glm::translate(frame, p.at);
    m = glm::rotate(m, glm::radians(p.pitch), engine::vec3(1, 0, 0));
    return glm::rotate(m, glm::radians(p.roll), engine::vec3(0, 0, 1));
}

// The skin's pattern on a part: boxes of the accent colour standing a
// little proud of its surface (so they never fight it for depth), laid along
// its longest side. Stripes cross it, spots and tiles sit in a grid over
// its broad faces, a shine is one light band along it.
void addPattern(const glm::mat4& frame, const Part& p, HandsLook::Pattern pattern, glm::vec4 accent,
                std::vector<DrawItem>& out) {
    using Pattern = HandsLook::Pattern;
    if (pattern == Pattern::Plain) return;
    const glm::mat4 base = partMatrix(frame, p);
    // Axes of the part: longest, middle and thinnest.
    int lng = 0, thin = 0;
    for (int a = 1; a < 3; ++a) {
        if (p.size[a] > p.size[lng]) lng = a;
        if (p.size[a] < p.size[thin]) thin = a;
    }
    if (lng == thin) thin = (lng + 1) % 3;
    const int mid = 3 - lng - thin;
    auto piece = [&](float along, float across, float lengthShare, float widthShare, bool wrap) {
        engine::vec3 at(0.0f), size(0.0f);
        at[lng] = p.size[lng] * along;
        at[mid] = p.size[mid] * across;
        size[lng] = p.size[lng] * lengthShare;
        size[mid] = wrap ? p.size[mid] * 1.08f + 0.002f : p.size[mid] * widthShare;
        size[thin] = p.size[thin] * 1.1f + 0.002f;
        out.push_back({Shape::Box, glm::scale(glm::translate(base, at), size), accent});
    };
    switch (pattern) {
        case Pattern::Plain:
            break;
        case Pattern::Stripes:
            for (int i = 0; i < 5; ++i) piece(-0.4f + 0.2f * static_cast<float>(i), 0.0f, 0.08f, 1.0f, true);
            break;
        case Pattern::Spots:
        case Pattern::Tiles: {
            const bool tiles = pattern == Pattern::Tiles;
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (!tiles && (row + col) % 2) continue;
                    piece(-0.4f + 0.2f * static_cast<float>(col), row ? 0.24f : -0.24f, tiles ? 0.19f : 0.11f,
                          tiles ? 0.46f : 0.26f, false);
                }
            break;
        }
        case Pattern::Shine:
            piece(0.0f, 0.28f, 0.96f, 0.16f, false);
            break;
    }
}

// First-person hands at the lower right, in camera space (x right, y up, z
// forward): the forearm, the glove with its knuckles, and the held model
// (knife, pistol, rifle or sniper) in the colours and patterns of `look`.
// A knife stands up out of the fist with its flat towards the camera; a
// firearm points ahead, turned a little inwards so its side shows.
void addHands(const HandsLook* look, std::vector<DrawItem>& out) {
    const HandsLook plain;
    const HandsLook& l = look ? *look : plain;
    const glm::vec4 dark = l.weapon * glm::vec4(0.45f, 0.45f, 0.45f, 1.0f);  // grips and barrels
    const glm::vec4 steel(0.70f, 0.72f, 0.76f, 1.0f);
    const glm::mat4 camera(1.0f);
    auto box = [&](const glm::mat4& frame, const Part& p, glm::vec4 colour) {
        out.push_back({Shape::Box, glm::scale(partMatrix(frame, p), p.size), colour});
    };
    auto skinned = [&](const glm::mat4& frame, const Part& p) {
        box(frame, p, l.weapon);
        addPattern(frame, p, l.weaponPattern, l.weaponAccent, out);
    };
    box(camera, {{0.30f, -0.34f, 0.50f}, {0.09f, 0.09f, 0.42f}, -12.0f}, kSkin);
    const Part glove{{0.30f, -0.28f, 0.70f}, {0.12f, 0.11f, 0.11f}, -12.0f};
    box(camera, glove, l.glove);
    addPattern(camera, glove, l.glovePattern, l.gloveAccent, out);
    box(camera, {{0.30f, -0.225f, 0.735f}, {0.125f, 0.03f, 0.05f}, -12.0f},
        l.glove * glm::vec4(0.8f, 0.8f, 0.8f, 1.0f));  // knuckles

    // The held model's frame: in the fist, yawed inwards.
    glm::mat4 held = glm::translate(camera, engine::vec3(0.28f, -0.22f, 0.74f));
    held = glm::rotate(held, glm::radians(-25.0f), engine::vec3(0, 1, 0));
    switch (l.held) {
        case HandsLook::Held::Nothing: break;
        case HandsLook::Held::Knife: {
            const glm::mat4 knife =
                glm::rotate(held, glm::radians(25.0f), engine::vec3(0, 1, 0));  // flat to the camera
            box(knife, {{0.0f, 0.02f, 0.0f}, {0.04f, 0.08f, 0.03f}, 0.0f, 20.0f}, dark);          // handle
            box(knife, {{-0.012f, 0.065f, 0.0f}, {0.075f, 0.012f, 0.035f}, 0.0f, 20.0f}, steel);  // guard
            skinned(knife, {{-0.04f, 0.15f, 0.0f}, {0.05f, 0.17f, 0.01f}, 0.0f, 20.0f});          // blade
            break;
        }
        case HandsLook::Held::Pistol:
            skinned(held, {{0.0f, 0.05f, 0.06f}, {0.045f, 0.055f, 0.22f}, -4.0f});    // slide
            box(held, {{0.0f, 0.015f, 0.04f}, {0.04f, 0.03f, 0.17f}, -4.0f}, dark);   // frame
            box(held, {{0.0f, -0.03f, -0.02f}, {0.04f, 0.10f, 0.05f}, 12.0f}, dark);  // grip
            break;
        case HandsLook::Held::Rifle:
            skinned(held, {{0.0f, 0.05f, 0.10f}, {0.055f, 0.08f, 0.36f}, -4.0f});     // receiver
            skinned(held, {{0.0f, 0.055f, 0.36f}, {0.05f, 0.06f, 0.18f}, -4.0f});     // handguard
            box(held, {{0.0f, -0.02f, 0.14f}, {0.04f, 0.12f, 0.05f}, 14.0f}, dark);   // magazine
            box(held, {{0.0f, 0.07f, 0.52f}, {0.02f, 0.02f, 0.16f}, -4.0f}, dark);    // barrel
            box(held, {{0.0f, 0.10f, 0.06f}, {0.02f, 0.03f, 0.10f}, -4.0f}, dark);    // sight
            box(held, {{0.0f, 0.04f, -0.14f}, {0.045f, 0.07f, 0.14f}, -4.0f}, dark);  // stock
            break;
        case HandsLook::Held::Sniper:
            skinned(held, {{0.0f, 0.05f, 0.14f}, {0.055f, 0.075f, 0.50f}, -3.0f});   // body
            box(held, {{0.0f, 0.115f, 0.12f}, {0.04f, 0.04f, 0.24f}, -3.0f}, dark);  // scope
            box(held, {{0.0f, 0.115f, 0.25f}, {0.05f, 0.05f, 0.03f}, -3.0f}, dark);  // scope lens ring
            box(held, {{0.0f, 0.06f, 0.54f}, {0.02f, 0.02f, 0.32f}, -3.0f}, dark);   // barrel
            break;
    }
}
}  // namespace

glm::vec4 tagColour(std::string_view tag) {
    const TagLook* look = tagLook(tag);
    return look ? look->colour : kGround;
}

SceneItems collectSceneItems(const engine::Engine& engine) {
    SceneItems items;
    const engine::GameObject* self = localPlayer(engine);
    if (const engine::GameObject* level = engine.find("level"))
        if (const auto* theme = level->getComponent<WorldTheme>()) items.theme = theme->theme;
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
            Surface surface = tagSurface(o.tag());
            if (c->isTrigger()) {
                const auto zone = zoneOf(o);
                if (!zone) continue;
                colour = zone->colour;
                surface = zone->surface;
            }
            if (const auto* box = dynamic_cast<const physics::BoxCollider*>(c)) {
                items.world.push_back({Shape::Box, shapeMatrix(o, c->center(), box->size()), colour, surface});
            } else if (const auto* sphere = dynamic_cast<const physics::SphereCollider*>(c)) {
                const float d = sphere->radius() * 2.0f;
                items.world.push_back({Shape::Cylinder, shapeMatrix(o, c->center(), {d, d, d}), colour, surface});
            } else if (const auto* capsule = dynamic_cast<const physics::CapsuleCollider*>(c)) {
                if (const TagLook* look = tagLook(o.tag()); look && look->playerFigure) {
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
                    {Shape::Cylinder, shapeMatrix(o, c->center(), {d, capsule->height(), d}), colour, surface});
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
