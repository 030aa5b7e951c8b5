// GLSL sources of the 3D pass (SceneRenderer): the lit world with its
// themed materials, the shadow depth pass and the sky.
#pragma once

namespace render::shaders {

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

}  // namespace render::shaders
