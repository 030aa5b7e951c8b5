#include "platform/render/PlayerFigure.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {
const glm::vec4 kSkin(0.86f, 0.67f, 0.52f, 1.0f);
const glm::vec4 kVisor(0.08f, 0.08f, 0.10f, 1.0f);
const glm::vec4 kTrousers(0.16f, 0.17f, 0.22f, 1.0f);
constexpr float kStandardHeight = 1.8f;  // the proportions below are for this height
}  // namespace

void addPlayerFigure(const engine::vec3& base, float yawDegrees, float height, const glm::vec4& body,
                     const HandsLook* held, std::vector<DrawItem>& out) {
    // Figure space: feet at the origin, y up, facing +z, in metres of a 1.8 m figure.
    glm::mat4 root = glm::translate(glm::mat4(1.0f), base);
    root = glm::rotate(root, glm::radians(yawDegrees), engine::vec3(0, 1, 0));
    const float scale = height > 0.0f ? height / kStandardHeight : 1.0f;
    root = glm::scale(root, engine::vec3(scale));
    auto box = [&](engine::vec3 centre, engine::vec3 size, glm::vec4 colour, float pitch = 0.0f) {
        glm::mat4 m = glm::translate(root, centre);
        m = glm::rotate(m, glm::radians(pitch), engine::vec3(1, 0, 0));
        out.push_back({Shape::Box, glm::scale(m, size), colour});
    };
    const glm::vec4 glove = held ? held->glove : kSkin;
    box({-0.11f, 0.42f, 0.0f}, {0.16f, 0.84f, 0.18f}, kTrousers);  // legs
    box({0.11f, 0.42f, 0.0f}, {0.16f, 0.84f, 0.18f}, kTrousers);
    box({0.0f, 1.13f, 0.0f}, {0.46f, 0.60f, 0.26f}, body);         // body
    box({0.0f, 1.59f, 0.0f}, {0.26f, 0.28f, 0.26f}, kSkin);        // head
    box({0.0f, 1.62f, 0.135f}, {0.22f, 0.08f, 0.03f}, kVisor);     // the visor: where it faces
    box({-0.30f, 1.12f, 0.0f}, {0.12f, 0.56f, 0.13f}, body);       // left arm, down
    box({-0.30f, 0.80f, 0.0f}, {0.11f, 0.10f, 0.11f}, glove);
    box({0.32f, 1.22f, 0.18f}, {0.12f, 0.12f, 0.44f}, body);       // right arm, held out
    box({0.32f, 1.22f, 0.43f}, {0.12f, 0.12f, 0.10f}, glove);

    // What the hand holds sits on top of it, so that it shows from behind too.
    if (!held) return;
    const glm::vec4 skin = held->weapon;
    const glm::vec4 dark = skin * glm::vec4(0.45f, 0.45f, 0.45f, 1.0f);
    switch (held->held) {
        case HandsLook::Held::Nothing: break;
        case HandsLook::Held::Knife:
            box({0.32f, 1.30f, 0.62f}, {0.04f, 0.08f, 0.34f}, skin);
            break;
        case HandsLook::Held::Pistol:
            box({0.32f, 1.36f, 0.52f}, {0.07f, 0.09f, 0.28f}, skin);  // slide
            box({0.32f, 1.28f, 0.46f}, {0.06f, 0.10f, 0.07f}, dark);  // grip
            break;
        case HandsLook::Held::Rifle:
            box({0.32f, 1.36f, 0.50f}, {0.09f, 0.13f, 0.80f}, skin);         // body, stock to muzzle
            box({0.32f, 1.24f, 0.60f}, {0.06f, 0.16f, 0.08f}, dark, 10.0f);  // magazine
            box({0.32f, 1.38f, 1.02f}, {0.035f, 0.035f, 0.28f}, dark);       // barrel
            break;
        case HandsLook::Held::Sniper:
            box({0.32f, 1.36f, 0.56f}, {0.09f, 0.12f, 0.96f}, skin);    // body
            box({0.32f, 1.47f, 0.50f}, {0.06f, 0.06f, 0.32f}, dark);    // scope
            box({0.32f, 1.38f, 1.20f}, {0.03f, 0.03f, 0.36f}, dark);    // barrel
            break;
    }
}

}  // namespace render
