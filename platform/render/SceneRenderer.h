// The 3D pass: the theme's sky, map geometry in the theme's materials lit
// by the sky and the sun (with its shadow map where the quality level has
// one), distance fog into the horizon colour, translucent zones after the solid
// geometry, then the first-person hands over everything. Quality level,
// anti-aliasing and the shadow switch are read from services::graphics()
// on every frame, so a change shows on the next frame drawn.
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/DrawItem.h"
#include "platform/render/GridTexture.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderTargets.h"
#include "platform/render/ShaderProgram.h"
#include "platform/render/ThemePalette.h"

#include <memory>

namespace render {

// What the last frame was drawn with, and how much it drew.
struct FrameStats {
    int shadowMapSize = 0;  // 0: no shadow pass
    int samples = 0;        // multisampling in use; 0: none
    float drawDistance = 0.0f;
    int drawn = 0;          // world items drawn in the camera pass
    int culled = 0;         // world items outside the view or the draw distance
    int shadowCasters = 0;  // items drawn into the shadow map
};

class SceneRenderer {
public:
    SceneRenderer();  // needs a current GL context
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the frame into the window's framebuffer; width and height are
    // the drawable's pixels.
    void draw(const SceneItems& items, const CameraView& camera, int width, int height);
    // No camera in the scene: just the horizon colour (menus are UI only).
    void clear(int width, int height);

    const FrameStats& lastFrame() const { return stats_; }

private:
    void applyOptions(int width, int height);
    // The programs for a theme and a shadow filter, compiled when either changes.
    void usePrograms(Theme theme, int shadowTaps);
    void shadowPass(const SceneItems& items, const CameraView& camera);
    void drawSky(const glm::mat4& viewProjection, const glm::vec3& camera);
    void drawItem(const DrawItem& item);
    const Mesh& meshFor(const DrawItem& item) const;

    std::unique_ptr<ShaderProgram> lit_;
    ShaderProgram depthOnly_;
    std::unique_ptr<ShaderProgram> sky_;
    Mesh cube_;
    Mesh cylinder_;
    GridTexture grid_;
    ShadowTarget shadow_;
    MultisampleTarget multisample_;
    unsigned emptyVao_ = 0;  // the sky's full-screen triangle has no vertex data
    int filteringLevel_ = -1;
    float shadowDistance_ = 0.0f;
    int shadowTaps_ = 1;
    int programTaps_ = 0;
    Theme theme_ = Theme::Concrete;
    const ThemePalette* palette_ = nullptr;
    glm::mat4 sunViewProjection_{1.0f};
    FrameStats stats_;
};

}  // namespace render
