// The renderer's rules that need no GL: mouse steering's axis, the quality
// levels' render options, view culling, the sun's shadow box and the grid.
#include "platform/render/GridTexture.h"
#include "platform/render/MouseSteering.h"
#include "platform/render/QualityLevels.h"
#include "platform/render/SunLight.h"
#include "platform/render/ViewCulling.h"
#include "platform/services/Graphics.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>

TEST(MouseSteering, MotionBecomesTheAxisScaledBySensitivityAndClampedToOne) {
    constexpr float kFrame = 1.0f / 60.0f;
    const float full = render::kFullDeflectionPixelsPerSecond * kFrame;  // pixels in one frame for 1.0
    struct Case {
        float dx, dt, sensitivity, axis;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case c : {
             Case{0.0f, kFrame, 1.0f, 0.0f},
             Case{full * 0.25f, kFrame, 1.0f, 0.25f},
             Case{-full * 0.25f, kFrame, 1.0f, -0.25f},
             Case{full * 0.25f, kFrame, 2.0f, 0.5f},            // sensitivity scales
             Case{full * 0.25f, kFrame * 2.0f, 1.0f, 0.125f},    // the same pixels over a longer frame turn slower
             Case{full * 3.0f, kFrame, 1.0f, 1.0f},              // clamped: the turn-rate cap holds
             Case{-full * 40.0f, kFrame, 5.0f, -1.0f},
             Case{full, 0.0f, 1.0f, 0.0f},                       // a frame with no time has no axis
             Case{full * 0.5f, kFrame, nan, 0.5f},               // a broken setting reads as the default
             Case{full * 0.5f, kFrame, -3.0f, 0.5f},
         }) {
        EXPECT_NEAR(render::mouseSteerAxis(c.dx, c.dt, c.sensitivity), c.axis, 1e-5f)
            << "dx " << c.dx << " dt " << c.dt << " sensitivity " << c.sensitivity;
    }
}

TEST(QualityLevels, OneFixedSetPerNamedLevelCostRisingWithTheLevel) {
    const auto levels = render::qualityLevelOptions();
    ASSERT_EQ(levels.size(), services::defaultQualityNames().size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE(services::defaultQualityNames()[i]);
        // The graphics options switch shadows off at levels 0 and 1: those
        // levels must not draw any either way.
        EXPECT_EQ(levels[i].shadowMapSize == 0, i <= 1);
        if (i > 0) {
            EXPECT_GE(levels[i].shadowMapSize, levels[i - 1].shadowMapSize);
            EXPECT_GT(levels[i].drawDistance, levels[i - 1].drawDistance);
            EXPECT_GE(levels[i].anisotropy, levels[i - 1].anisotropy);
        }
    }
    EXPECT_EQ(&render::renderOptionsFor(-4), &levels.front());
    EXPECT_EQ(&render::renderOptionsFor(99), &levels.back());
}

TEST(ViewCulling, KeepsWhatTheCameraSeesWithinTheDrawDistance) {
    // Looking down -z (GL eye space), far plane at 100.
    const glm::mat4 vp = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.05f, 100.0f);
    const render::ViewVolume volume(vp);
    auto box = [](glm::vec3 at, glm::vec3 size) {
        return render::boundsOf(glm::scale(glm::translate(glm::mat4(1.0f), at), size));
    };
    EXPECT_TRUE(volume.overlaps(box({0, 0, -10}, {1, 1, 1})));
    EXPECT_FALSE(volume.overlaps(box({0, 0, 10}, {1, 1, 1})));     // behind
    EXPECT_FALSE(volume.overlaps(box({0, 0, -130}, {1, 1, 1})));   // past the draw distance
    EXPECT_TRUE(volume.overlaps(box({0, 0, -130}, {80, 1, 80})));  // but reaching into it
    EXPECT_FALSE(volume.overlaps(box({60, 0, -10}, {1, 1, 1})));   // off to the side
    EXPECT_TRUE(volume.overlaps(box({0, 0, 3}, {200, 1, 1})));      // a long wall across the view
}

TEST(SunLight, TheShadowBoxHoldsTheFocusAndStandsStillWithinATexel) {
    const glm::vec3 focus(12.0f, 3.0f, 40.0f);
    const glm::mat4 m = render::sunViewProjection(focus, 60.0f, 1024);
    const glm::vec4 p = m * glm::vec4(focus, 1.0f);
    EXPECT_LT(std::abs(p.x), 0.01f);
    EXPECT_LT(std::abs(p.y), 0.01f);
    EXPECT_LT(std::abs(p.z), 1.0f);
    // Ground 50 units off the focus is still inside; 70 is not.
    const glm::vec4 near = m * glm::vec4(focus + glm::vec3(50, 0, 0), 1.0f);
    const glm::vec4 far = m * glm::vec4(focus + glm::vec3(0, 0, 90), 1.0f);
    EXPECT_LE(std::max(std::abs(near.x), std::abs(near.y)), 1.0f);
    EXPECT_GT(std::max(std::abs(far.x), std::abs(far.y)), 1.0f);
    // A move smaller than a texel leaves the box where it was.
    const glm::mat4 nudged = render::sunViewProjection(focus + glm::vec3(0.01f, 0, 0), 60.0f, 1024);
    const glm::vec4 a = m * glm::vec4(0, 0, 0, 1), b = nudged * glm::vec4(0, 0, 0, 1);
    const float moved = glm::length(glm::vec2(a) - glm::vec2(b));  // in clip units; a texel is 2 / 1024
    EXPECT_TRUE(moved < 1e-5f || moved > 1.9f / 1024.0f) << moved;
}

TEST(GridTexture, LinesEveryUnitStrongerEveryTileOnALightTile) {
    const auto texels = render::gridTexels();
    ASSERT_EQ(texels.size(), static_cast<std::size_t>(render::kGridTexels * render::kGridTexels * 4));
    auto grey = [&](int x, int y) { return texels[static_cast<std::size_t>((y * render::kGridTexels + x) * 4)]; };
    const int unit = render::kGridTexels / static_cast<int>(render::kGridTileUnits);
    const int inside = unit / 2 + 3;
    EXPECT_GT(grey(inside, inside), 200);            // light between the lines
    EXPECT_LT(grey(unit, inside), grey(inside, inside));  // a unit line
    EXPECT_LT(grey(0, inside), grey(unit, inside));  // the tile's edge is the strongest
    EXPECT_EQ(grey(0, inside), grey(render::kGridTexels - 1, inside));  // and it wraps seamlessly
}
