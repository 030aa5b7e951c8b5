// The 3D pass: map geometry with one directional light, translucent zones
// after the solid geometry, then the first-person hands over everything.
#pragma once

#include "platform/render/CameraView.h"
#include "platform/render/DrawItem.h"
#include "platform/render/Mesh.h"
#include "platform/render/ShaderProgram.h"

namespace render {

class SceneRenderer {
public:
    SceneRenderer();  // needs a current GL context
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the frame to the sky colour and draws; width and height are the
    // drawable's pixels.
    void draw(const SceneItems& items, const CameraView& camera, int width, int height);
    // No camera in the scene: just the sky colour (menus are UI only).
    void clear(int width, int height);

private:
    void drawItem(const DrawItem& item, const glm::mat4& viewProjection);
    const Mesh& meshFor(const DrawItem& item) const;

    ShaderProgram program_;
    Mesh cube_;
    Mesh cylinder_;
};

}  // namespace render
