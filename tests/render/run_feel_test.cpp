// The view's feedback from the camera's motion: hands that sway, dip and
// lag, and edge flashes at checkpoints and the finish.
#include "platform/render/RunFeel.h"
#include "platform/services/Graphics.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

render::CameraView at(glm::vec3 p) {
    render::CameraView c;
    c.position = p;
    return c;
}

glm::vec3 offsetOf(const render::RunFeel& feel) { return glm::vec3(feel.handsOffset()[3]); }

render::DrawItem zone(render::Surface surface, glm::vec3 centre, glm::vec3 size) {
    render::DrawItem item;
    item.model = glm::scale(glm::translate(glm::mat4(1.0f), centre), size);
    item.surface = surface;
    return item;
}

// Frames of the eye moving at `velocity` for `seconds`, from `eye` (updated).
void move(render::RunFeel& feel, glm::vec3& eye, glm::vec3 velocity, float seconds,
          const render::SceneItems& items = {}) {
    for (float t = 0.0f; t < seconds; t += kFrame) {
        eye += velocity * kFrame;
        feel.update(at(eye), items, kFrame);
    }
}

}  // namespace

TEST(RunFeel, HandsRestWhenStillPullBackWithSpeedAndDipOnALanding) {
    render::RunFeel feel;
    glm::vec3 eye(0.0f, 2.0f, 0.0f);
    move(feel, eye, glm::vec3(0.0f), 1.0f);
    EXPECT_LT(glm::length(offsetOf(feel)), 1e-4f);

    move(feel, eye, {0.0f, 0.0f, 10.0f}, 1.0f);
    EXPECT_LT(offsetOf(feel).z, -0.015f);

    // A fall at 8 per second lifts the hands; its stop dips them, then they settle.
    move(feel, eye, {0.0f, -8.0f, 0.0f}, 0.5f);
    const float falling = offsetOf(feel).y;
    EXPECT_GT(falling, 0.01f);
    move(feel, eye, glm::vec3(0.0f), kFrame);
    EXPECT_LT(offsetOf(feel).y, falling - 0.03f);
    EXPECT_LT(offsetOf(feel).y, -0.02f);
    move(feel, eye, glm::vec3(0.0f), 1.0f);
    EXPECT_NEAR(offsetOf(feel).y, 0.0f, 0.004f);

    // A still frame (no time passed) changes nothing.
    const glm::mat4 before = feel.handsOffset();
    feel.update(at(eye + glm::vec3(5.0f)), {}, 0.0f);
    EXPECT_EQ(feel.handsOffset(), before);
}

TEST(RunFeel, ARespawnIsNoMotionAndEachZoneFlashesOnceOnEntry) {
    render::SceneItems items;
    items.world.push_back(zone(render::Surface::Checkpoint, {0, 2, 10}, {6, 3, 2}));
    items.world.push_back(zone(render::Surface::Checkpoint, {0, 2, 20}, {6, 3, 2}));
    items.world.push_back(zone(render::Surface::Finish, {0, -0.5f, 40}, {6, 1, 6}));
    items.world.push_back(zone(render::Surface::Ground, {0, -0.5f, 0}, {6, 1, 60}));
    render::RunFeel feel;
    glm::vec3 eye(0.0f, 2.0f, 0.0f);
    move(feel, eye, glm::vec3(0.0f), 0.2f, items);
    EXPECT_EQ(feel.flash().strength, 0.0f);  // standing on plain ground

    move(feel, eye, {0, 0, 10}, 0.95f, items);  // into the first checkpoint
    EXPECT_EQ(feel.flash().colour, glm::vec3(1.0f, 0.85f, 0.2f));
    EXPECT_GT(feel.flash().strength, 0.8f);
    move(feel, eye, {0, 0, 1}, render::kFlashSeconds, items);  // still inside: it fades, never lights again
    EXPECT_EQ(feel.flash().strength, 0.0f);

    // A respawn into the second zone moves the eye but is no motion and no entry.
    eye = {0.0f, 2.0f, 20.0f};
    feel.update(at(eye), items, kFrame);
    EXPECT_EQ(feel.flash().strength, 0.0f);
    EXPECT_LT(glm::length(offsetOf(feel)), 0.01f);

    // The finish counts from above its box, where a runner's eye is.
    eye = {0.0f, 2.0f, 30.0f};
    feel.update(at(eye), items, kFrame);
    move(feel, eye, {0, 0, 10}, 0.72f, items);
    EXPECT_EQ(feel.flash().colour, glm::vec3(0.3f, 1.0f, 0.45f));
    EXPECT_GT(feel.flash().strength, 0.8f);
}

TEST(RunFeel, SpeedEffectIsOffUntilSwitchedOnAndGrowsAboveARunningSpeed) {
    EXPECT_FALSE(services::LocalGraphics().speedEffectOn());  // off for everyone who has not asked for it
    struct Case {
        float speed, effect;
    };
    for (const Case c : {Case{0.0f, 0.0f}, Case{6.0f, 0.0f}, Case{render::kSpeedEffectFrom, 0.0f},
                         Case{12.0f, 0.5f}, Case{render::kSpeedEffectFull, 1.0f}, Case{40.0f, 1.0f}}) {
        render::RunFeel feel;
        glm::vec3 eye(0.0f);
        move(feel, eye, {0.0f, 0.0f, c.speed}, 2.0f);
        EXPECT_NEAR(feel.speedEffect(), c.effect, 0.02f) << "speed " << c.speed;
    }
}
