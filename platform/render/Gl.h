// The one place that includes OpenGL. Mesa's libGL exports every 3.3 core
// entry point, so prototypes are enough and no loader is needed.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
