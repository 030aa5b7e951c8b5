#include "platform/render/SceneRenderer.h"

#include "platform/render/Gl.h"
#include "platform/render/QualityLevels.h"
#include "platform/render/SceneShaders.h"
#include "platform/render/SunLight.h"
#include "platform/render/ViewCulling.h"
#include "platform/services/Graphics.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace render {

namespace {
constexpr float kNoFog = 1.0e9f;

// The two samplers have different types, and GL refuses to draw when such samplers share a unit,
// so these numbers must differ.
constexpr int kGridUnit = 0;
constexpr int kShadowUnit = 1;
}  // namespace

SceneRenderer::SceneRenderer()
    : depthOnly_(shaders::kDepthVertex, shaders::kDepthFragment),
      cube_(cubeTriangles()),
      cylinder_(cylinderTriangles()) {
    glGenVertexArrays(1, &emptyVao_);
    usePrograms(Theme::Concrete, 1);
}

void SceneRenderer::usePrograms(Theme theme, int shadowTaps) {
    if (lit_ && theme == theme_ && shadowTaps == programTaps_) return;
    theme_ = theme;
    programTaps_ = shadowTaps;
    palette_ = &themePalette(theme);
    const ThemePalette& p = *palette_;
    lit_ = std::make_unique<ShaderProgram>(shaders::kLitVertex,
                                           shaders::litFragment(static_cast<int>(p.pattern), shadowTaps).c_str());
    sky_ = std::make_unique<ShaderProgram>(shaders::kSkyVertex,
                                           shaders::skyFragment(p.stars > 0.0f, p.clouds > 0.0f, static_cast<int>(p.skyline)).c_str());
    lit_->use();
    lit_->set("uGrid", kGridUnit);
    lit_->set("uShadowMap", kShadowUnit);
    lit_->set("uGridScale", 1.0f / kGridTileUnits);
    lit_->set("uToSun", -sunDirection());
    lit_->set("uFloor", p.floor);
    lit_->set("uFloorAlt", p.floorAlt);
    lit_->set("uWall", p.wall);
    lit_->set("uWallAlt", p.wallAlt);
    lit_->set("uHazard", p.hazard);
    lit_->set("uEdge", p.edge);
    lit_->set("uGlow", p.glow);
    lit_->set("uGridStrength", p.gridStrength);
    lit_->set("uSunColour", p.sunColour);
    lit_->set("uSkyAmbient", p.skyAmbient);
    lit_->set("uGroundAmbient", p.groundAmbient);
    lit_->set("uRim", p.horizon * 0.35f);
    lit_->set("uFogColour", p.horizon);
    sky_->use();
    sky_->set("uToSun", -sunDirection());
    sky_->set("uHorizon", p.horizon);
    sky_->set("uSkyline", p.skylineColour);
    sky_->set("uZenith", p.zenith);
    sky_->set("uBelow", p.below);
    sky_->set("uSunGlow", glm::mix(p.sunColour, glm::vec3(1.0f, 0.92f, 0.75f), 0.5f));
    sky_->set("uCloudColour", glm::mix(p.horizon, p.sunColour + glm::vec3(0.25f), 0.5f));
    sky_->set("uSunDisc", p.sunDisc);
    sky_->set("uClouds", p.clouds);
    sky_->set("uStars", p.stars);
    glUseProgram(0);
}

SceneRenderer::~SceneRenderer() { glDeleteVertexArrays(1, &emptyVao_); }

void SceneRenderer::clear(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(palette_->horizon.x, palette_->horizon.y, palette_->horizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Any shape other than Cylinder gets the cube. Both passes choose through here, so an item's
// shadow comes from the same mesh as the item.
const Mesh& SceneRenderer::meshFor(const DrawItem& item) const {
    return item.shape == Shape::Cylinder ? cylinder_ : cube_;
}

void SceneRenderer::applyOptions(int width, int height) {
    const services::Graphics& g = services::graphics();
    const RenderOptions& options = renderOptionsFor(g.qualityLevel());
    if (filteringLevel_ != g.qualityLevel()) {
        grid_.setFiltering(options.filtering, options.anisotropy);
        filteringLevel_ = g.qualityLevel();
    }
    shadow_.ensure(g.shadowsOn() ? options.shadowMapSize : 0);
    multisample_.ensure(width, height, g.antiAliasing());
    stats_ = {};
    stats_.shadowMapSize = shadow_.size();
    stats_.samples = multisample_.active() ? multisample_.samples() : 0;
    stats_.drawDistance = options.drawDistance;
    shadowDistance_ = options.shadowDistance;
    shadowTaps_ = options.shadowTaps;
}

void SceneRenderer::drawItem(const DrawItem& item) {
    lit_->set("uModel", item.model);
    lit_->set("uNormalMatrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
    // Themed surfaces take the palette's colour and keep their alpha.
    const glm::vec4 colour = item.surface == Surface::Plain
                                 ? item.colour
                                 : glm::vec4(surfaceColour(*palette_, item.surface), item.colour.w);
    lit_->set("uColour", colour);
    lit_->set("uSurface", static_cast<int>(item.surface));
    lit_->set("uOutline", item.shape == Shape::Box && item.surface != Surface::Plain && item.colour.w >= 1.0f ? 1 : 0);
    lit_->set("uSize", glm::vec3(glm::length(glm::vec3(item.model[0])), glm::length(glm::vec3(item.model[1])),
                                glm::length(glm::vec3(item.model[2]))));
    meshFor(item).draw();
}

// Fills the shadow map with the depth of the solid items. The box reaches `distance` to each side
// of a focus half that far ahead: with a distance of 40 the focus lies 20 ahead, so the box covers
// about 20 behind the camera and 60 in front.
void SceneRenderer::shadowPass(const SceneItems& items, const CameraView& camera) {
    const float distance = shadowDistance_;
    // Most of the box lies ahead of the runner, where the shadows are seen.
    glm::vec3 ahead = camera.forward();
    // Only the heading counts, so looking up or down does not move the focus off the camera's
    // height. Looking straight up leaves a zero vector, which must not be normalised; the box then
    // centres on the camera.
    ahead.y = 0.0f;
    if (glm::length(ahead) > 0.0f) ahead = glm::normalize(ahead);
    const glm::vec3 focus = camera.position + ahead * (distance * 0.5f);
    sunViewProjection_ = sunViewProjection(focus, distance, shadow_.size());
    const ViewVolume volume(sunViewProjection_);

    shadow_.bindForDrawing();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes stored depths slightly away from the sun, more on steep slopes, so that a lit surface
    // does not shadow itself. The lit shader subtracts a further 0.0015 when it compares.
    glPolygonOffset(1.5f, 3.0f);
    depthOnly_.use();
    depthOnly_.set("uSunViewProjection", sunViewProjection_);
    for (const DrawItem& item : items.world) {
        // Culled against the sun's box and not the camera's view, since something behind the
        // camera can still throw a shadow into sight. Translucent items cast none.
        if (item.colour.w < 1.0f || !volume.overlaps(boundsOf(item.model))) continue;
        depthOnly_.set("uModel", item.model);
        meshFor(item).draw();
        ++stats_.shadowCasters;
    }
    // Left on, the offset would also shift depths in the camera pass.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void SceneRenderer::drawSky(const glm::mat4& viewProjection, const glm::vec3& camera) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // at the far plane: only where the depth is still clear
    glDepthMask(GL_FALSE);
    sky_->use();
    sky_->set("uInverseViewProjection", glm::inverse(viewProjection));
    sky_->set("uCamera", camera);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::draw(const SceneItems& items, const CameraView& camera, int width, int height) {
    applyOptions(width, height);
    usePrograms(items.theme, shadowTaps_);
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const float far = stats_.drawDistance;
    const glm::mat4 projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, kNearPlane, far);
    const glm::mat4 viewProjection = projection * camera.view();
    glDisable(GL_CULL_FACE);

    if (shadow_.size() > 0) shadowPass(items, camera);

    if (multisample_.active())
        multisample_.bindForDrawing();
    else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    glClear(GL_DEPTH_BUFFER_BIT);  // the sky covers every pixel left uncovered

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    lit_->use();
    grid_.bind(kGridUnit);
    if (shadow_.size() > 0) shadow_.bindTexture(kShadowUnit);
    lit_->set("uViewProjection", viewProjection);
    lit_->set("uSunViewProjection", sunViewProjection_);
    lit_->set("uShadows", shadow_.size() > 0 ? 1 : 0);
    lit_->set("uShadowTexel", shadow_.size() > 0 ? 1.0f / static_cast<float>(shadow_.size()) : 0.0f);
    lit_->set("uTextured", 1);
    lit_->set("uCamera", camera.position);
    lit_->set("uFogRange", glm::vec2(far * palette_->fogStart, far));

    const ViewVolume volume(viewProjection);
    std::vector<const DrawItem*> opaque, translucent;
    for (const DrawItem& item : items.world) {
        if (!volume.overlaps(boundsOf(item.model))) {
            ++stats_.culled;
            continue;
        }
        ++stats_.drawn;
        (item.colour.w < 1.0f ? translucent : opaque).push_back(&item);
    }
    // Solid geometry near to far: hidden pixels fail the depth test before
    // they are shaded, which a software renderer feels.
    auto distance = [&](const DrawItem* d) { return glm::length(glm::vec3(d->model[3]) - camera.position); };
    std::sort(opaque.begin(), opaque.end(),
              [&](const DrawItem* a, const DrawItem* b) { return distance(a) < distance(b); });
    for (const DrawItem* item : opaque) drawItem(*item);
    drawSky(viewProjection, camera.position);
    lit_->use();

    // Zones back to front, blended, without hiding each other.
    std::sort(translucent.begin(), translucent.end(),
              [&](const DrawItem* a, const DrawItem* b) { return distance(a) > distance(b); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    lit_->set("uShadows", 0);
    for (const DrawItem* item : translucent) drawItem(*item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Hands live in camera space and never sink into walls; plain colours,
    // no fog.
    if (!items.hands.empty()) {
        glClear(GL_DEPTH_BUFFER_BIT);
        const glm::mat4 mirrorZ = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                            glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
        lit_->set("uViewProjection", camera.projection(aspect) * mirrorZ);
        lit_->set("uTextured", 0);
        lit_->set("uCamera", glm::vec3(0.0f));
        lit_->set("uFogRange", glm::vec2(kNoFog, 2.0f * kNoFog));
        for (const DrawItem& item : items.hands) drawItem(item);
    }

    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    if (multisample_.active()) multisample_.resolve();
}

}  // namespace render
