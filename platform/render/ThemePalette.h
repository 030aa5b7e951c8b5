// Each theme's colours and sky, as plain data (no GL) so a test can hold
// every theme to the rule that a hazard, the finish and a lift never blend
// into the floor. The 3D pass hands these to its shaders.
#pragma once

#include "platform/render/DrawItem.h"
#include "platform/render/WorldTheme.h"

#include <glm/glm.hpp>

namespace render {

// How the shader patterns the plain floors and walls of a theme.
enum class GroundPattern { Tiles = 0, Snow = 1, Basalt = 2, Meadow = 3, Dunes = 4, City = 5, Rock = 6, Toy = 7 };

// What stands on the horizon of a theme's sky.
enum class Skyline { None = 0, Mountains = 1, City = 2 };

struct ThemePalette {
    GroundPattern pattern;
    glm::vec3 floor, floorAlt;  // faces looking up: base and pattern colour
    glm::vec3 wall, wallAlt;    // faces looking sideways or down
    glm::vec3 hazard, finish, teleport, surf, lift, checkpoint;
    glm::vec3 edge;              // outline along box edges
    float glow;                  // share of hazard/finish/teleport colour that shines unlit
    float gridStrength;          // 0..1: how much of the world grid shows on the ground
    // Sky and light.
    glm::vec3 zenith, horizon, below;
    glm::vec3 sunColour, skyAmbient, groundAmbient;
    float sunDisc;               // 0: no disc (cave ceiling), 1: a sun, night themes draw a moon
    float clouds;                // cover 0..1
    float stars;                 // 0..1
    float fogStart;              // share of the draw distance where fog begins
    Skyline skyline;
    glm::vec3 skylineColour;
};

const ThemePalette& themePalette(Theme theme);

// The colour a surface is drawn with in a theme; Plain and Ground give the
// floor colour (the shader patterns the ground itself).
glm::vec3 surfaceColour(const ThemePalette& palette, Surface surface);

}  // namespace render
