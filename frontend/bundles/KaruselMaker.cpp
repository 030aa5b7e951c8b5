/*
 * Builds a nested chain of picture items and turns the owning object about the chain's centre.
 * start shuffles the sprites if asked, creates the items and averages their positions; update then
 * uses that mean as its pivot.
 */
#include "frontend/bundles/KaruselMaker.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"

#include <utility>

namespace frontend {

void KaruselMaker::start() {
    if (shuffle) {
        // Fisher-Yates: for n from the count down to 2, swap a uniform pick
        // in 0..n-1 with entry n-1.
        for (std::size_t n = sprites.size(); n >= 2; --n) {
            // k may equal n - 1, which leaves the entry in place; an even shuffle needs that case.
            const std::size_t k = pick ? pick(n) : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
            std::swap(sprites[k], sprites[n - 1]);
        }
    }
    if (sprites.empty() || !itemTemplate) return;
    const float step = 360.0f / static_cast<float>(sprites.size());
    engine::GameObject* parent = &gameObject();
    for (const std::string& sprite : sprites) {
        engine::GameObject& item = itemTemplate(*parent);
        item.setActive(true);
        if (!item.children().empty() && !item.children().front()->children().empty())
            if (auto* image = item.children().front()->children().front()->getComponent<ui::Image>())
                image->sprite = sprite;
        // The rotation is local and the items are nested, so the steps add up: 4 sprites give a
        // step of 90 degrees, and the items stand at 90, 180, 270 and 360 about the default axis.
        item.transform().setLocalRotation(engine::fromEuler(step * dir));
        items_.push_back(&item);
        center_ += item.transform().position();
        parent = &item;
    }
    // Worked out once; moving the object later does not move the pivot.
    center_ /= static_cast<float>(sprites.size());
}

void KaruselMaker::update() {
    const float degrees = rotateSpeed * static_cast<float>(engine().time().deltaTime());
    // A zero axis has to leave here, as normalising it would divide by zero.
    if (degrees == 0.0f || glm::length(dir) == 0.0f) return;
    const engine::quat turn = engine::angleAxis(degrees, glm::normalize(dir));
    engine::Transform& t = gameObject().transform();
    // Position and rotation take the same turn, so the object circles the centre while keeping its
    // side towards it; the nested items follow.
    t.setPositionAndRotation(center_ + turn * (t.position() - center_), turn * t.rotation());
}

}  // namespace frontend
