#include "platform/render/SceneRenderer.h"

#include "platform/render/Gl.h"

#include <algorithm>

namespace render {

namespace {
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProjection;
out vec3 vNormal;
void main() {
    vNormal = mat3(transpose(inverse(uModel))) * aNormal;
    gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0);
}
)";

// Two-sided Lambert light plus ambient: enough to read the shape of boxes.
const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColour;
uniform vec3 uLightDirection;
out vec4 fragColour;
void main() {
    float diffuse = abs(dot(normalize(vNormal), -uLightDirection));
    fragColour = vec4(uColour.rgb * (0.4 + 0.6 * diffuse), uColour.a);
}
)";

const glm::vec3 kSky(0.55f, 0.72f, 0.90f);
// Sun from above, a little to the right and behind the start.
const glm::vec3 kLightDirection = glm::normalize(glm::vec3(-0.35f, -1.0f, 0.5f));
}  // namespace

SceneRenderer::SceneRenderer()
    : program_(kVertexShader, kFragmentShader), cube_(cubeTriangles()), cylinder_(cylinderTriangles()) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::clear(int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(kSky.x, kSky.y, kSky.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

const Mesh& SceneRenderer::meshFor(const DrawItem& item) const {
    return item.shape == Shape::Cylinder ? cylinder_ : cube_;
}

void SceneRenderer::drawItem(const DrawItem& item, const glm::mat4& viewProjection) {
    program_.set("uModel", item.model);
    program_.set("uViewProjection", viewProjection);
    program_.set("uColour", item.colour);
    meshFor(item).draw();
}

void SceneRenderer::draw(const SceneItems& items, const CameraView& camera, int width, int height) {
    clear(width, height);
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    const glm::mat4 viewProjection = camera.projection(aspect) * camera.view();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    program_.use();
    program_.set("uLightDirection", kLightDirection);

    std::vector<const DrawItem*> translucent;
    for (const DrawItem& item : items.world) {
        if (item.colour.w < 1.0f)
            translucent.push_back(&item);
        else
            drawItem(item, viewProjection);
    }
    // Zones back to front, blended, without hiding each other.
    auto distance = [&](const DrawItem* d) { return glm::length(glm::vec3(d->model[3]) - camera.position); };
    std::sort(translucent.begin(), translucent.end(),
              [&](const DrawItem* a, const DrawItem* b) { return distance(a) > distance(b); });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawItem* item : translucent) drawItem(*item, viewProjection);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    // Hands live in camera space and never sink into walls.
    if (!items.hands.empty()) {
        glClear(GL_DEPTH_BUFFER_BIT);
        const glm::mat4 mirrorZ = glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                            glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
        const glm::mat4 handsProjection = camera.projection(aspect) * mirrorZ;
        for (const DrawItem& item : items.hands) drawItem(item, handsProjection);
    }

    glDisable(GL_DEPTH_TEST);
}

}  // namespace render
