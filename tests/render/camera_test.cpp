#include "platform/engine/Engine.h"
#include "platform/render/CameraView.h"

#include <gtest/gtest.h>

using namespace engine;
using render::CameraView;

namespace {
// Where a world point lands: normalised device coordinates, and whether it
// is in front of the camera.
struct Projected {
    vec3 ndc;
    bool inFront;
};

Projected project(const CameraView& cam, vec3 world) {
    const glm::vec4 clip = cam.projection(16.0f / 9.0f) * cam.view() * glm::vec4(world, 1.0f);
    return {vec3(clip) / clip.w, clip.w > 0.0f};
}
}  // namespace

// The world is left-handed: facing +z, +x is on the right, y is up, and a
// positive pitch looks down. A mirrored view would pass a test of "the
// point ahead is centred" but fail left/right.
TEST(CameraView, MapsTheWorldConventionOntoTheScreen) {
    struct Case {
        const char* what;
        float pitch, yaw;
        vec3 point;
        float screenX, screenY;  // expected sign on screen (0: centred)
    };
    const Case cases[] = {
        {"ahead", 0, 0, {0, 0, 10}, 0, 0},
        {"right of ahead", 0, 0, {3, 0, 10}, 1, 0},
        {"above ahead", 0, 0, {0, 3, 10}, 0, 1},
        {"turned right, +x is ahead", 0, 90, {10, 0, 0}, 0, 0},
        {"turned right, +z is on the left", 0, 90, {3, 0, 10}, -1, 0},
        {"looking down, the point below ahead is centred", 45, 0, {0, -10, 10}, 0, 0},
        {"looking down, a point ahead at eye level is above centre", 30, 0, {0, 0, 10}, 0, 1},
    };
    for (const Case& c : cases) {
        CameraView cam;
        cam.rotation = fromEuler(c.pitch, c.yaw, 0);
        const Projected p = project(cam, c.point);
        EXPECT_TRUE(p.inFront) << c.what;
        auto sign = [](float v) { return v > 1e-4f ? 1.0f : v < -1e-4f ? -1.0f : 0.0f; };
        EXPECT_EQ(sign(p.ndc.x), c.screenX) << c.what << " x=" << p.ndc.x;
        EXPECT_EQ(sign(p.ndc.y), c.screenY) << c.what << " y=" << p.ndc.y;
    }
    CameraView cam;
    EXPECT_FALSE(project(cam, {0, 0, -10}).inFront);
}

TEST(CameraView, FieldOfViewWidensTheView) {
    CameraView narrow, wide;
    narrow.fieldOfView = 40.0f;
    wide.fieldOfView = 90.0f;
    const vec3 point{0, 2, 10};
    EXPECT_GT(project(narrow, point).ndc.y, project(wide, point).ndc.y);
    // tan(fov/2) = 2/10 puts the point exactly on the top edge.
    CameraView edge;
    edge.fieldOfView = glm::degrees(2.0f * std::atan(0.2f));
    EXPECT_NEAR(project(edge, point).ndc.y, 1.0f, 1e-4f);
}

TEST(CameraView, FindsThePlayersCameraFirstAndAsksForItsFieldOfView) {
    Engine e;
    EXPECT_FALSE(render::findCamera(e).has_value());

    GameObject& free = e.createObject("Main Camera");
    free.transform().setPosition({0, 50, 0});
    EXPECT_EQ(render::findCamera(e)->position, vec3(0, 50, 0));

    // A viewer looks through its orbit camera.
    GameObject& viewer = e.createObject("spectator_local");
    GameObject& orbit = e.createObject("SpectatorCamera", &viewer);
    orbit.transform().setPosition({4, 5, 6});
    EXPECT_EQ(render::findCamera(e)->position, vec3(4, 5, 6));

    GameObject& player = e.createObject("playa_local");
    player.transform().setPosition({1, 2, 3});
    GameObject& eye = e.createObject("Main Camera", &player);
    eye.transform().setLocalPosition({0, 0.7f, 0});
    auto lookup = [&](const GameObject& cam) { return &cam == &eye ? 75.0f : 10.0f; };
    auto found = render::findCamera(e, lookup);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->position.y, 2.7f, 1e-5f);
    EXPECT_EQ(found->fieldOfView, 75.0f);

    // A field of view no projection can use falls back to the default.
    for (float bad : {0.0f, -5.0f, 180.0f, 400.0f})
        EXPECT_EQ(render::findCamera(e, [&](const GameObject&) { return bad; })->fieldOfView,
                  render::kDefaultFieldOfView);
}
