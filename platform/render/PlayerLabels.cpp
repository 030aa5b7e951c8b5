#include "platform/render/PlayerLabels.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/GameLook.h"
#include "platform/ui/Graphic.h"

#include <imgui.h>

#include <glm/glm.hpp>

namespace render {

namespace {

constexpr float kNameSize = 18.0f;
constexpr float kBadgeRadius = 11.0f;
constexpr float kFarthest = 60.0f;  // labels beyond this are not drawn

// Walks up the parents; an object counts as being under itself.
bool under(const engine::GameObject& o, const engine::GameObject* root) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p == root) return true;
    return false;
}

}  // namespace

void drawPlayerLabels(const engine::Engine& engine, const CameraView& camera, ImDrawList* draw, ImFont* font,
                      float width, float height) {
    if (!draw || width <= 0.0f || height <= 0.0f) return;
    const engine::GameObject* self = localPlayer(engine);
    const glm::mat4 viewProjection = camera.projection(width / height) * camera.view();
    for (const auto& owned : engine.objects()) {
        const engine::GameObject& label = *owned;
        if (label.name() != "nameLabel" || !label.activeInHierarchy() || !label.parent()) continue;
        const TagLook* body = tagLook(label.parent()->tag());
        if (!body || !body->playerFigure || (self && under(label, self))) continue;
        const auto* text = label.getComponent<ui::Text>();
        if (!text || text->text.empty()) continue;
        const engine::vec3 at = label.transform().position();
        if (glm::length(at - camera.position) > kFarthest) continue;
        const glm::vec4 clip = viewProjection * glm::vec4(at, 1.0f);
        if (clip.w <= 0.0f) continue;  // behind the camera
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        if (ndc.x < -1.0f || ndc.x > 1.0f || ndc.y < -1.0f || ndc.y > 1.0f) continue;
        const ImVec2 centre((ndc.x * 0.5f + 0.5f) * width, (0.5f - ndc.y * 0.5f) * height);
        ImFont* f = font ? font : ImGui::GetFont();
        const ImVec2 size = f->CalcTextSizeA(kNameSize, 1e9f, 0.0f, text->text.c_str());
        const ImVec2 topLeft(centre.x - size.x * 0.5f, centre.y - size.y * 0.5f);
        draw->AddRectFilled({topLeft.x - 6.0f, topLeft.y - 3.0f}, {topLeft.x + size.x + 6.0f, topLeft.y + size.y + 3.0f},
                            IM_COL32(0, 0, 0, 140), 4.0f);
        draw->AddText(f, kNameSize, topLeft, IM_COL32(255, 255, 255, 255), text->text.c_str());
        const engine::GameObject* badge = label.findChild("rankBadge");
        const auto* number = badge && badge->activeInHierarchy() ? badge->getComponent<ui::Text>() : nullptr;
        if (!number || number->text.empty()) continue;
        const ImVec2 disc(topLeft.x - 6.0f - kBadgeRadius - 4.0f, centre.y);
        draw->AddCircleFilled(disc, kBadgeRadius, IM_COL32(230, 170, 40, 255));
        const ImVec2 n = f->CalcTextSizeA(kNameSize * 0.8f, 1e9f, 0.0f, number->text.c_str());
        draw->AddText(f, kNameSize * 0.8f, {disc.x - n.x * 0.5f, disc.y - n.y * 0.5f}, IM_COL32(20, 20, 20, 255),
                      number->text.c_str());
    }
}

}  // namespace render
