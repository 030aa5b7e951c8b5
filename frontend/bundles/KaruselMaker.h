// Kept name: see docs/NAMES.md.
// The rotating picture carousel of the menu: items built from a template,
// each a child of the one before and turned one step further about `dir`,
// spinning about their mean position.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace frontend {

class KaruselMaker : public engine::Component {
public:
    // Makes one copy of the item template under `parent`: an object whose
    // first child's first child carries a ui::Image.
    using ItemTemplate = std::function<engine::GameObject&(engine::GameObject& parent)>;

    bool shuffle = false;
    float rotateSpeed = 0.0f;                       // degrees per second
    engine::vec3 dir{0.0f, 1.0f, 0.0f};              // the rotation axis
    std::vector<std::string> sprites;               // the pictures
    ItemTemplate itemTemplate;
    std::function<std::size_t(std::size_t n)> pick;  // uniform in 0..n-1; default: a seeded engine

    void start() override;
    void update() override;

    const engine::vec3& centre() const { return center_; }
    const std::vector<engine::GameObject*>& items() const { return items_; }

private:
    engine::vec3 center_{0.0f};
    std::vector<engine::GameObject*> items_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace frontend
