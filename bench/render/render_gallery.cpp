// Screenshots of maps at chosen quality levels, for the docs and for eyes:
// the view a run starts with, or the first surf ramp or lift of the map
// seen from a little before it.
//
//   tests/render/with_display.sh build/default/bench/render/render_gallery
//       --map bhop_sand --look surf --quality 2 --out docs/look_surf_q2.png
#include "app/RenderLook.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/RenderError.h"
#include "platform/services/Graphics.h"
#include "scenes/SceneRegistry.h"

#include <CLI/CLI.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <iostream>
#include <optional>

namespace {

// The match is the first in the engine's object order, not the one nearest the start. A ramp is
// found by its tag, a lift by a name that begins with "lift" (rfind at position 0 tests only the
// prefix). The pointer is borrowed from the engine; nullptr means the map has none.
const engine::GameObject* firstOf(const engine::Engine& e, const std::string& look) {
    for (const auto& o : e.objects()) {
        if (look == "surf" && o->compareTag("SurfPlanka")) return o.get();
        if (look == "lift" && o->name().rfind("lift", 0) == 0) return o.get();
    }
    return nullptr;
}

// A camera `back` units before the target on the line from the start, a
// little above it, looking at it.
void aimAt(engine::GameObject& camera, const glm::vec3& start, const glm::vec3& target, float back, float up) {
    // Height is dropped so that `back` is a horizontal distance. Start (0,0,0), target (0,5,30),
    // back 14 and up 4 give along (0,0,1) and the eye at (0,9,16).
    glm::vec3 along = target - start;
    along.y = 0.0f;
    // A target almost straight above or below the start leaves no direction to normalize, so +z
    // stands in.
    along = glm::length(along) > 0.1f ? glm::normalize(along) : glm::vec3(0, 0, 1);
    const glm::vec3 eye = target - along * back + glm::vec3(0, up, 0);
    const glm::vec3 forward = glm::normalize(target - eye);
    // The world is left-handed (+z forward): the rotation that takes +z to `forward`.
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    // The minus sign makes looking down a positive pitch: with the eye 4 above and 14 before the
    // target, forward.y is about -0.27 and the pitch about +16 degrees.
    const float pitch = glm::degrees(-std::asin(forward.y));
    camera.transform().setPositionAndRotation(eye, engine::fromEuler(pitch, yaw, 0.0f));
}

}  // namespace

int main(int argc, char** argv) {
    app::installRenderLook();
    CLI::App app{"Save a screenshot of a map at a quality level"};
    std::string map = "bhop_first", look = "start", out = "shot.png";
    int quality = 2, width = 1280, height = 720, samples = 0;
    float back = 14.0f, up = 4.0f;
    app.add_option("--map", map, "Scene name of the map")->capture_default_str();
    app.add_option("--look", look, "start, surf (the first ramp) or lift (the first lift)")
        ->check(CLI::IsMember({"start", "surf", "lift"}))
        ->capture_default_str();
    app.add_option("--quality", quality, "Quality level, 0 (VeryLow) to 5 (Ultra)")->check(CLI::Range(0, 5))->capture_default_str();
    app.add_option("--aa", samples, "Anti-aliasing samples (0, 2, 4, 8)")->capture_default_str();
    app.add_option("--back", back, "Distance of the camera before a ramp or lift")->capture_default_str();
    app.add_option("--up", up, "Height of the camera above it")->capture_default_str();
    app.add_option("--width", width)->capture_default_str();
    app.add_option("--height", height)->capture_default_str();
    app.add_option("--out", out, "PNG to write")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    engine::Engine e;
    physics::PhysicsWorld world(e);
    if (!scenes::buildMapSceneFromFile(e, scenes::defaultMapsDir(), map)) {
        std::cerr << "render_gallery: no map " << map << '\n';
        return 2;
    }
    engine::GameObject* start = e.find("player");
    const glm::vec3 startAt = start ? start->transform().position() : glm::vec3(0.0f);
    engine::GameObject& camera = e.createObject("Main Camera");
    if (look == "start") {
        camera.transform().setPositionAndRotation(startAt + glm::vec3(0, 0.7f, 0),
                                                  start ? start->transform().rotation() : engine::quat(1, 0, 0, 0));
    } else {
        const engine::GameObject* target = firstOf(e, look);
        if (!target) {
            std::cerr << "render_gallery: " << map << " has no " << look << '\n';
            return 2;
        }
        aimAt(camera, startAt, target->transform().position(), back, up);
    }
    services::graphics().setQualityLevel(quality, true);
    services::graphics().setShadows(true);
    services::graphics().setAntiAliasing(samples);
    render::WindowConfig config;
    config.width = width;
    config.height = height;
    config.vsync = false;
    try {
        render::DesktopClient client(e, config);
        for (int i = 0; i < 3; ++i) client.runFrame(1.0 / 60.0);
        client.requestScreenshot(out);
        client.runFrame(1.0 / 60.0);
        if (!client.lastScreenshotOk()) return 1;
    } catch (const render::RenderError& error) {
        std::cerr << "render_gallery: " << error.what() << '\n';
        return 3;
    }
    std::cout << out << '\n';
    return 0;
}
