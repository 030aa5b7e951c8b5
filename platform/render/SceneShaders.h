// GLSL sources of the 3D pass (SceneRenderer): the lit world with its
// themed materials, the shadow depth pass and the sky.
#pragma once

#include <string>

namespace render::shaders {

extern const char* const kLitVertex;
// Each theme's ground pattern (GroundPattern) and the shadow filter's taps
// (1, 4 or 9) are compiled in on their own: a software renderer runs every
// branch of a shader, taken or not.
std::string litFragment(int pattern, int shadowTaps);
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
std::string skyFragment(bool stars, bool clouds, int skyline);

}  // namespace render::shaders
