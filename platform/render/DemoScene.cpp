/*
 * Builds a small fixed course out of box colliders, a camera and a HUD canvas, all in code. One
 * helper makes the blocks, and a component on the canvas rewrites two texts from the engine clock
 * on every update. That component finds the texts by path, so the object names used while building
 * and the paths used while updating must stay the same.
 */
#include "platform/render/DemoScene.h"

#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/ui/WidgetFactory.h"

#include <cstdio>

namespace render {

namespace {
// Writes the HUD texts from the scaled clock, as the run's HUD would.
class DemoHud : public engine::Component {
public:
    void update() override {
        const double t = engine().time().time();
        char seconds[32], speed[32];
        std::snprintf(seconds, sizeof seconds, "%.2f s", t);
        // The shown speed is made up from the clock: 4.00 at the start, matching the text the
        // label is built with, and 9.00 after 10 seconds.
        std::snprintf(speed, sizeof speed, "Speed: %.2f", 4.0 + t * 0.5);
        setText("gameCanvas/SecondsText", seconds);
        setText("gameCanvas/SpeedText", speed);
    }

private:
    void setText(const char* path, const char* text) {
        // A missing object or one without a Text is skipped, so the HUD can outlive its labels.
        if (engine::GameObject* o = engine().find(path))
            if (auto* t = o->getComponent<ui::Text>()) t->text = text;
    }
};

engine::GameObject& block(engine::Engine& e, const char* name, const char* tag, engine::vec3 at,
                          engine::vec3 size, bool trigger = false) {
    engine::GameObject& o = e.createObject(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    auto& box = o.addComponent<physics::BoxCollider>();
    box.setSize(size);
    box.setTrigger(trigger);
    return o;
}
}  // namespace

void buildDemoScene(engine::Engine& e) {
    engine::Engine::BuildScope scope(e);
    // Centred half a unit down and one unit high, so the top of the floor lies at y = 0. The other
    // heights build on that: the portal is 2 high and centred at 1, so it stands on the floor.
    block(e, "floor", "Untagged", {0, -0.5f, 20}, {16, 1, 60});
    block(e, "wall", "Untagged", {-6, 1.5f, 18}, {1, 4, 20});
    block(e, "lava", "Deadly", {2.5f, 0.05f, 8}, {4, 0.3f, 3});
    block(e, "portal", "Teleport", {-3, 1, 14}, {1.5f, 2, 0.4f});
    block(e, "finish", "Finish", {0, 1.5f, 36}, {6, 3, 1});
    engine::GameObject& ramp = block(e, "ramp", "SurfPlanka", {4, 1.2f, 22}, {3, 0.4f, 10});
    ramp.transform().setRotation(engine::fromEuler(0, 0, -35));
    // This block and the lift are triggers, unlike the solid blocks above.
    block(e, "checkpoint", "Untagged", {0, 1.5f, 26}, {8, 3, 1.5f}, true);
    block(e, "lift", "Untagged", {-3, 2.5f, 30}, {2, 5, 2}, true);
    engine::GameObject& props = e.createObject("props");
    e.createObject("spinner", &props).transform().setPosition({3, 3, 16});
    e.createObject("billboard", &props).transform().setPosition({-2, 3.5f, 20});

    // A root object of this name is what findCamera falls back to when there is no player or
    // spectator.
    engine::GameObject& camera = e.createObject("Main Camera");
    camera.transform().setPosition({0, 2.2f, -4});
    camera.transform().setRotation(engine::fromEuler(12, 0, 0));

    engine::GameObject& canvas = ui::makeCanvas(e, "gameCanvas");
    ui::makeText(e, "SecondsText", canvas, ui::Placement::at({0.5f, 0.0f}, {0, 60}, {600, 90}), "0 s", 72);
    ui::makeText(e, "SpeedText", canvas, ui::Placement::at({0.5f, 0.0f}, {0, 140}, {600, 60}), "Speed: 4.00",
                 44);
    ui::makeButton(e, "leftStrafe", canvas, ui::Placement::at({0.0f, 1.0f}, {40, -40}, {300, 300}), "<");
    ui::makeButton(e, "rightStrafe", canvas, ui::Placement::at({1.0f, 1.0f}, {-40, -40}, {300, 300}), ">");
    canvas.addComponent<DemoHud>();
}

}  // namespace render
