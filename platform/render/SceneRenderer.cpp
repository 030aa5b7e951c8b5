/*
 * Draws one frame of the 3D scene straight through OpenGL. draw() first takes the current quality
 * options, then renders depth as the sun sees it, then the world as the camera sees it: solid
 * items, sky, translucent items and finally the hands. The order matters, because the sky fills
 * only pixels the solid items left clear, blending needs finished colours beneath it, and the
 * hands wipe the depth buffer. shadowPass() leaves its matrix in sunViewProjection_ for the lit
 * shader to look up the same map, and stats_ is reset at the start of a frame and counted up by
 * both passes.
 */
#include "platform/render/SceneRenderer.h"

#include "platform/render/Gl.h"
#include "platform/render/QualityLevels.h"
#include "platform/render/SunLight.h"
#include "platform/render/ViewCulling.h"
#include "platform/services/Graphics.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace render {

namespace {
// Passes on the world position, since the fragment stage needs it for the grid, the fog distance
// and, through vSun, the shadow lookup.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uSunViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vSun;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vSun = uSunViewProjection * world;
    gl_Position = uViewProjection * world;
}
)";

// Grid texture mapped on the plane the surface faces most (world aligned, so
// neighbouring blocks line up), hemisphere ambient plus the sun, the sun's
// shadow, then fog into the horizon colour.
const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vSun;
uniform vec4 uColour;
uniform vec3 uToSun;
uniform vec3 uSunColour;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform sampler2D uGrid;
uniform sampler2DShadow uShadowMap;
uniform int uTextured;
uniform int uShadows;
uniform float uGridScale;
uniform vec3 uCamera;
uniform vec3 uFogColour;
uniform vec2 uFogRange;
out vec4 fragColour;
void main() {
    vec3 n = normalize(vNormal);
    vec3 a = abs(n);
    vec3 surface = uColour.rgb;
    if (uTextured == 1) {
        vec2 uv = a.y >= max(a.x, a.z) ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        surface *= texture(uGrid, uv * uGridScale).rgb;
    }
    float sun = max(dot(n, uToSun), 0.0);
    if (uShadows == 1 && sun > 0.0) {
        vec3 p = vSun.xyz / vSun.w * 0.5 + 0.5;
        if (p.z < 1.0) sun *= texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
    }
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 colour = surface * (ambient + uSunColour * sun);
    float f = clamp((length(vWorld - uCamera) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColour = vec4(mix(colour, uFogColour, f * f * (3.0 - 2.0 * f)), uColour.a);
}
)";

const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uSunViewProjection;
void main() { gl_Position = uSunViewProjection * uModel * vec4(aPosition, 1.0); }
)";
// Nothing to compute: the depth is written without any colour output.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle covering the screen at the far plane, drawn after the solid
// geometry so only the pixels nothing covers pay for it. Each corner
// carries its far-plane point; interpolated homogeneously, each pixel gets
// its own view ray.
const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec4 vFar;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vFar = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";
// vFar is still homogeneous here, so it is divided by w before the camera position is subtracted.
// s4 ends up as s to the 4th and the glow as s to the 12th: s = 0.9 gives about 0.28, scaled to
// 0.07. The disc fades in between cosines 0.9990 and 0.9996, roughly 2.6 to 1.6 degrees from the
// sun's centre. Below the horizon the blend is complete at dir.y = -1/3.
const char* kSkyFragment = R"(#version 330 core
in vec4 vFar;
uniform vec3 uCamera;
uniform vec3 uToSun;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uBelow;
out vec4 fragColour;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCamera);
    // Powers by multiplication and a smoothstep for the disc: a software
    // renderer pays for every transcendental on every sky pixel.
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uZenith, sqrt(dir.y)) : mix(uHorizon, uBelow, min(-dir.y * 3.0, 1.0));
    float s = max(dot(dir, uToSun), 0.0);
    float s4 = s * s;
    s4 *= s4;
    c += vec3(1.0, 0.9, 0.7) * (0.25 * s4 * s4 * s4 + 0.8 * smoothstep(0.9990, 0.9996, s));
    fragColour = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// Used for the cleared window, the fog and the sky's lowest band alike, so that distant geometry
// fades into the sky without a visible edge.
const glm::vec3 kHorizon(0.78f, 0.85f, 0.92f);
const glm::vec3 kZenith(0.30f, 0.52f, 0.86f);
const glm::vec3 kBelow(0.60f, 0.66f, 0.72f);
const glm::vec3 kSunColour(0.72f, 0.68f, 0.60f);
const glm::vec3 kSkyAmbient(0.50f, 0.54f, 0.60f);
const glm::vec3 kGroundAmbient(0.34f, 0.33f, 0.32f);
constexpr float kFogStartShare = 0.3f;  // fog begins at this share of the draw distance
// Far beyond any distance drawn. The range runs from this to twice this, which keeps the shader's
// division by (end - start) away from zero.
constexpr float kNoFog = 1.0e9f;

// The two samplers have different types, and GL refuses to draw when such samplers share a unit,
// so these numbers must differ.
constexpr int kGridUnit = 0;
constexpr int kShadowUnit = 1;
}  // namespace

// Uniform values stay with their program, so whatever is constant over the renderer's life is set
// once here and draw() sends only what changes. Each use() has to come before its set() calls,
// because they write to the program in use.
SceneRenderer::SceneRenderer()
    : lit_(kLitVertex, kLitFragment),
      depthOnly_(kDepthVertex, kDepthFragment),
      sky_(kSkyVertex, kSkyFragment),
      cube_(cubeTriangles()),
      cylinder_(cylinderTriangles()) {
    // A core profile context draws nothing without a bound vertex array, even when the shader
    // reads no attributes.
    glGenVertexArrays(1, &emptyVao_);
    lit_.use();
    lit_.set("uGrid", kGridUnit);
    lit_.set("uShadowMap", kShadowUnit);
    lit_.set("uGridScale", 1.0f / kGridTileUnits);
    // sunDirection() is the way the light travels; the shaders want the way towards the sun, hence
    // the minus sign.
    lit_.set("uToSun", -sunDirection());
    lit_.set("uSunColour", kSunColour);
    lit_.set("uSkyAmbient", kSkyAmbient);
    lit_.set("uGroundAmbient", kGroundAmbient);
    lit_.set("uFogColour", kHorizon);
    sky_.use();
    sky_.set("uToSun", -sunDirection());
    sky_.set("uHorizon", kHorizon);
    sky_.set("uZenith", kZenith);
    sky_.set("uBelow", kBelow);
    glUseProgram(0);
}

SceneRenderer::~SceneRenderer() { glDeleteVertexArrays(1, &emptyVao_); }

void SceneRenderer::clear(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Any shape other than Cylinder gets the cube. Both passes choose through here, so an item's
// shadow comes from the same mesh as the item.
const Mesh& SceneRenderer::meshFor(const DrawItem& item) const {
    return item.shape == Shape::Cylinder ? cylinder_ : cube_;
}

// Has to run first in a frame: it sizes the render targets and sets the draw and shadow distances
// that the later steps read. Filtering is touched only when the level differs from the last one
// applied; filteringLevel_ starts at -1 to get it set on the first frame.
void SceneRenderer::applyOptions(int width, int height) {
    const services::Graphics& g = services::graphics();
    const RenderOptions& options = renderOptionsFor(g.qualityLevel());
    if (filteringLevel_ != g.qualityLevel()) {
        grid_.setFiltering(options.filtering, options.anisotropy);
        filteringLevel_ = g.qualityLevel();
    }
    // Size 0 stands for shadows switched off; draw() later tests shadow_.size() to decide on the
    // pass.
    shadow_.ensure(g.shadowsOn() ? options.shadowMapSize : 0);
    multisample_.ensure(width, height, g.antiAliasing());
    // Clears last frame's counters, so this must stay ahead of both passes.
    stats_ = {};
    stats_.shadowMapSize = shadow_.size();
    stats_.samples = multisample_.active() ? multisample_.samples() : 0;
    stats_.drawDistance = options.drawDistance;
    shadowDistance_ = options.shadowDistance;
}

// Needs lit_ in use. The inverse transpose keeps normals perpendicular on unevenly scaled items: a
// model stretched by (2, 1, 1) scales its normals by (0.5, 1, 1). The model matrix must therefore
// be invertible.
void SceneRenderer::drawItem(const DrawItem& item) {
    lit_.set("uModel", item.model);
    lit_.set("uNormalMatrix", glm::mat3(glm::transpose(glm::inverse(item.model))));
    lit_.set("uColour", item.colour);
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

// The triangle lies exactly at depth 1, the cleared value, so the usual GL_LESS would reject all
// of it. Depth function and mask are put back at the end because later drawing and depth clears
// count on them. sky_ stays in use, so the caller must select lit_ again.
void SceneRenderer::drawSky(const glm::mat4& viewProjection, const glm::vec3& camera) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // at the far plane: only where the depth is still clear
    glDepthMask(GL_FALSE);
    sky_.use();
    sky_.set("uInverseViewProjection", glm::inverse(viewProjection));
    sky_.set("uCamera", camera);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void SceneRenderer::draw(const SceneItems& items, const CameraView& camera, int width, int height) {
    applyOptions(width, height);
    // A window of zero height would divide by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    // One distance serves as far plane, culling limit and end of the fog, so geometry has faded
    // out completely by the time it is clipped.
    const float far = stats_.drawDistance;
    const glm::mat4 projection = glm::perspective(glm::radians(camera.fieldOfView), aspect, kNearPlane, far);
    const glm::mat4 viewProjection = projection * camera.view();
    glDisable(GL_CULL_FACE);

    // Comes before the camera's target is bound, because the pass binds a framebuffer of its own.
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
    lit_.use();
    grid_.bind(kGridUnit);
    if (shadow_.size() > 0) shadow_.bindTexture(kShadowUnit);
    lit_.set("uViewProjection", viewProjection);
    // Without a shadow pass this still holds an older matrix, or the identity; uShadows = 0 keeps
    // it from being used.
    lit_.set("uSunViewProjection", sunViewProjection_);
    lit_.set("uShadows", shadow_.size() > 0 ? 1 : 0);
    lit_.set("uTextured", 1);
    lit_.set("uCamera", camera.position);
    // With a draw distance of 200 the fog runs from 60 to 200. At 130 the share is (130 - 60) /
    // 140 = 0.5, and the shader's smoothing leaves it at 0.5.
    lit_.set("uFogRange", glm::vec2(far * kFogStartShare, far));

    const ViewVolume volume(viewProjection);
    // These point into items.world, which stays unchanged for the whole call, so sorting moves
    // pointers and copies no items.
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
    // drawSky() left its own program in use, and drawItem() sets uniforms on lit_.
    lit_.use();

    // Zones back to front, blended, without hiding each other.
    std::sort(translucent.begin(), translucent.end(),
              [&](const DrawItem* a, const DrawItem* b) { return distance(a) > distance(b); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so walls hide the zones behind them, but nothing is written.
    glDepthMask(GL_FALSE);
    lit_.set("uShadows", 0);
    for (const DrawItem* item : translucent) drawItem(*item);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Hands live in camera space and never sink into walls; plain colours,
    // no fog.
    if (!items.hands.empty()) {
        // Erases the world's depth so that no wall can cover the hands. Anything in the world
        // drawn after this would no longer be hidden correctly.
        glClear(GL_DEPTH_BUFFER_BIT);
        const glm::mat4 mirrorZ = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                            glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
        // Flips z ahead of the projection. A mirror also reverses the winding of the triangles,
        // which does not show because face culling is off.
        lit_.set("uViewProjection", camera.projection(aspect) * mirrorZ);
        lit_.set("uTextured", 0);
        // Hand positions are relative to the camera, so the eye is the origin here. Shadows are
        // still off from the zones.
        lit_.set("uCamera", glm::vec3(0.0f));
        lit_.set("uFogRange", glm::vec2(kNoFog, 2.0f * kNoFog));
        for (const DrawItem& item : items.hands) drawItem(item);
    }

    glDisable(GL_DEPTH_TEST);
    glUseProgram(0);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE0);
    // Resolved last so that the hands are part of the image that reaches the window.
    if (multisample_.active()) multisample_.resolve();
}

}  // namespace render
