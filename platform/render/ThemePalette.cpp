#include "platform/render/ThemePalette.h"

#include <array>

namespace render {

namespace {
using glm::vec3;
using P = GroundPattern;
using S = Skyline;

// Hazards stay red-to-orange, finishes green, lifts cyan, teleports purple
// and checkpoints yellow in every theme: only their shade moves, to stand
// off that theme's ground (grass has a mint finish, lava an orange glow).
const std::array<ThemePalette, kAllThemes.size()> kPalettes{{
    // Concrete: a test range under a clear noon sky.
    {P::Tiles, {0.62f, 0.62f, 0.60f}, {0.54f, 0.55f, 0.56f}, {0.56f, 0.57f, 0.60f}, {0.48f, 0.49f, 0.52f},
     {0.85f, 0.16f, 0.12f}, {0.20f, 0.80f, 0.30f}, {0.55f, 0.30f, 0.90f}, {0.95f, 0.60f, 0.15f},
     {0.20f, 0.85f, 1.00f}, {1.00f, 0.85f, 0.20f}, {0.28f, 0.28f, 0.30f}, 0.15f, 1.0f,
     {0.30f, 0.52f, 0.86f}, {0.78f, 0.85f, 0.92f}, {0.60f, 0.66f, 0.72f},
     {0.72f, 0.68f, 0.60f}, {0.50f, 0.54f, 0.60f}, {0.34f, 0.33f, 0.32f}, 1.0f, 0.35f, 0.0f, 0.30f, S::None, {0.0f, 0.0f, 0.0f}},
    // Snow: packed snow on top, blue ice on the sides, a cold bright day.
    {P::Snow, {0.90f, 0.93f, 0.97f}, {0.76f, 0.84f, 0.93f}, {0.55f, 0.70f, 0.85f}, {0.70f, 0.82f, 0.93f},
     {0.88f, 0.10f, 0.16f}, {0.10f, 0.70f, 0.30f}, {0.50f, 0.22f, 0.85f}, {0.95f, 0.55f, 0.10f},
     {0.10f, 0.65f, 1.00f}, {1.00f, 0.80f, 0.05f}, {0.30f, 0.42f, 0.58f}, 0.15f, 0.25f,
     {0.40f, 0.60f, 0.90f}, {0.88f, 0.92f, 0.97f}, {0.80f, 0.85f, 0.90f},
     {0.52f, 0.54f, 0.58f}, {0.42f, 0.47f, 0.56f}, {0.36f, 0.38f, 0.42f}, 1.0f, 0.55f, 0.0f, 0.25f, S::Mountains, {0.56f, 0.65f, 0.80f}},
    // Lava: dark basalt over glowing lava, a smoky red dusk.
    {P::Basalt, {0.24f, 0.22f, 0.22f}, {0.34f, 0.30f, 0.28f}, {0.20f, 0.18f, 0.18f}, {0.28f, 0.24f, 0.22f},
     {1.00f, 0.36f, 0.05f}, {0.25f, 0.95f, 0.40f}, {0.65f, 0.35f, 1.00f}, {0.62f, 0.66f, 0.74f},
     {0.25f, 0.85f, 1.00f}, {1.00f, 0.90f, 0.30f}, {0.60f, 0.22f, 0.08f}, 0.55f, 0.25f,
     {0.18f, 0.07f, 0.10f}, {0.62f, 0.30f, 0.30f}, {0.28f, 0.12f, 0.10f},
     {0.80f, 0.52f, 0.36f}, {0.42f, 0.26f, 0.26f}, {0.30f, 0.16f, 0.10f}, 1.0f, 0.45f, 0.0f, 0.20f, S::Mountains, {0.20f, 0.09f, 0.10f}},
    // Grass: meadow tops over earth, a summer day.
    {P::Meadow, {0.34f, 0.56f, 0.22f}, {0.46f, 0.66f, 0.28f}, {0.50f, 0.37f, 0.25f}, {0.40f, 0.29f, 0.19f},
     {0.90f, 0.12f, 0.12f}, {0.30f, 1.00f, 0.70f}, {0.60f, 0.30f, 0.95f}, {0.95f, 0.62f, 0.15f},
     {0.20f, 0.85f, 1.00f}, {1.00f, 0.88f, 0.25f}, {0.20f, 0.16f, 0.10f}, 0.25f, 0.25f,
     {0.26f, 0.50f, 0.88f}, {0.80f, 0.88f, 0.95f}, {0.52f, 0.62f, 0.50f},
     {0.76f, 0.72f, 0.58f}, {0.48f, 0.56f, 0.62f}, {0.32f, 0.34f, 0.24f}, 1.0f, 0.45f, 0.0f, 0.30f, S::Mountains, {0.36f, 0.50f, 0.46f}},
    // Sand: rippled dunes and sandstone blocks, a hot hazy day.
    {P::Dunes, {0.86f, 0.74f, 0.52f}, {0.76f, 0.63f, 0.42f}, {0.74f, 0.58f, 0.40f}, {0.62f, 0.47f, 0.32f},
     {0.80f, 0.08f, 0.10f}, {0.10f, 0.72f, 0.35f}, {0.50f, 0.24f, 0.85f}, {0.20f, 0.55f, 0.75f},
     {0.10f, 0.75f, 1.00f}, {1.00f, 0.92f, 0.20f}, {0.42f, 0.30f, 0.18f}, 0.15f, 0.2f,
     {0.32f, 0.52f, 0.82f}, {0.95f, 0.86f, 0.70f}, {0.80f, 0.70f, 0.55f},
     {0.80f, 0.70f, 0.54f}, {0.52f, 0.52f, 0.56f}, {0.44f, 0.36f, 0.26f}, 1.0f, 0.15f, 0.0f, 0.25f, S::Mountains, {0.82f, 0.66f, 0.46f}},
    // Night city: asphalt, lit windows, neon hazards and finish under stars.
    {P::City, {0.22f, 0.23f, 0.27f}, {0.30f, 0.31f, 0.36f}, {0.20f, 0.22f, 0.30f}, {0.72f, 0.85f, 1.00f},
     {1.00f, 0.14f, 0.30f}, {0.20f, 1.00f, 0.50f}, {0.80f, 0.35f, 1.00f}, {1.00f, 0.60f, 0.15f},
     {0.20f, 0.90f, 1.00f}, {1.00f, 0.90f, 0.25f}, {0.55f, 0.45f, 0.95f}, 0.65f, 0.35f,
     {0.02f, 0.03f, 0.09f}, {0.16f, 0.12f, 0.28f}, {0.06f, 0.05f, 0.10f},
     {0.36f, 0.40f, 0.56f}, {0.30f, 0.30f, 0.48f}, {0.18f, 0.14f, 0.24f}, 0.6f, 0.15f, 1.0f, 0.20f, S::City, {0.05f, 0.05f, 0.10f}},
    // Cave: rough rock under a dark vault, lantern-warm light, close fog.
    {P::Rock, {0.42f, 0.38f, 0.33f}, {0.32f, 0.29f, 0.26f}, {0.34f, 0.31f, 0.29f}, {0.26f, 0.24f, 0.23f},
     {0.95f, 0.22f, 0.08f}, {0.30f, 0.95f, 0.45f}, {0.70f, 0.40f, 1.00f}, {0.30f, 0.70f, 0.85f},
     {0.30f, 0.85f, 1.00f}, {1.00f, 0.88f, 0.30f}, {0.70f, 0.60f, 0.45f}, 0.50f, 0.2f,
     {0.04f, 0.04f, 0.05f}, {0.20f, 0.17f, 0.15f}, {0.10f, 0.09f, 0.08f},
     {0.86f, 0.70f, 0.50f}, {0.36f, 0.33f, 0.32f}, {0.30f, 0.25f, 0.20f}, 0.0f, 0.0f, 0.0f, 0.12f, S::None, {0.0f, 0.0f, 0.0f}},
    // Toy: chequered pastel blocks, a cartoon sky with round clouds.
    {P::Toy, {0.88f, 0.86f, 0.80f}, {0.92f, 0.66f, 0.74f}, {0.80f, 0.70f, 0.95f}, {0.70f, 0.60f, 0.90f},
     {0.92f, 0.10f, 0.10f}, {0.10f, 0.78f, 0.25f}, {0.55f, 0.20f, 0.85f}, {1.00f, 0.55f, 0.05f},
     {0.10f, 0.80f, 0.90f}, {1.00f, 0.85f, 0.05f}, {0.30f, 0.30f, 0.45f}, 0.20f, 0.0f,
     {0.20f, 0.55f, 1.00f}, {0.80f, 0.92f, 1.00f}, {0.70f, 0.80f, 0.90f},
     {0.62f, 0.60f, 0.56f}, {0.48f, 0.52f, 0.60f}, {0.38f, 0.36f, 0.36f}, 1.0f, 0.60f, 0.0f, 0.35f, S::None, {0.0f, 0.0f, 0.0f}},
}};
}  // namespace

const ThemePalette& themePalette(Theme theme) { return kPalettes[static_cast<std::size_t>(theme)]; }

glm::vec3 surfaceColour(const ThemePalette& p, Surface surface) {
    switch (surface) {
        case Surface::Plain:
        case Surface::Ground: return p.floor;
        case Surface::Hazard: return p.hazard;
        case Surface::Finish: return p.finish;
        case Surface::Teleport: return p.teleport;
        case Surface::Surf: return p.surf;
        case Surface::Lift: return p.lift;
        case Surface::Checkpoint: return p.checkpoint;
    }
    return p.floor;
}

}  // namespace render
