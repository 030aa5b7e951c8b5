#include "platform/render/SceneShaders.h"

#include <string>

namespace render::shaders {

// Hashes and value noise without sin(): a software renderer pays for every
// transcendental on every pixel.
#define AIRSTRAFE_NOISE_GLSL                                                               \
    "float hash(vec2 p) {\n"                                                               \
    "    p = fract(p * vec2(0.1031, 0.1030));\n"                                           \
    "    p += dot(p, p.yx + 33.33);\n"                                                     \
    "    return fract((p.x + p.y) * p.x);\n"                                               \
    "}\n"                                                                                  \
    "float vnoise(vec2 p) {\n"                                                             \
    "    vec2 i = floor(p), f = fract(p);\n"                                               \
    "    vec2 u = f * f * (3.0 - 2.0 * f);\n"                                              \
    "    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x),\n"                        \
    "               mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);\n" \
    "}\n"

const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uSunViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vSun;
out vec3 vLocal;
flat out vec3 vLocalNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vSun = uSunViewProjection * world;
    vLocal = aPosition;
    vLocalNormal = aNormal;
    gl_Position = uViewProjection * world;
}
)";

// World-aligned materials: the plane a face looks along most gives its
// coordinates, so neighbouring blocks line up. Plain floors and walls get
// the theme's pattern; hazards warning stripes (lava flows in the lava
// theme), the finish a chequered flag, teleports rings, zones bands. The
// light: hemisphere ambient from the sky, the sun with a filtered shadow
// (SHADOW_TAPS 1, 4 or 9), a rim from the horizon colour and a line along
// box edges, so platforms stand off the void; then fog into the horizon.
namespace {
const char* const kLitFragmentBody = AIRSTRAFE_NOISE_GLSL R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vSun;
in vec3 vLocal;
flat in vec3 vLocalNormal;
uniform vec4 uColour;
uniform int uSurface;
uniform vec3 uFloor;
uniform vec3 uFloorAlt;
uniform vec3 uWall;
uniform vec3 uWallAlt;
uniform vec3 uHazard;
uniform vec3 uEdge;
uniform float uGlow;
uniform float uGridStrength;
uniform vec3 uToSun;
uniform vec3 uSunColour;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uRim;
uniform sampler2D uGrid;
uniform sampler2DShadow uShadowMap;
uniform int uTextured;
uniform int uShadows;
uniform float uShadowTexel;
uniform int uOutline;
uniform vec3 uSize;
uniform float uGridScale;
uniform vec3 uCamera;
uniform vec3 uFogColour;
uniform vec2 uFogRange;
out vec4 fragColour;

vec3 groundColour(vec2 uv, bool top, float detail, inout vec3 glow) {
    vec3 base = top ? uFloor : uWall;
    vec3 alt = top ? uFloorAlt : uWallAlt;
    // snow on top, streaked ice on the sides
#if PATTERN == 1
    {
        return top ? mix(base, alt, smoothstep(0.45, 0.8, vnoise(uv * 0.4)))
                   : mix(base, alt, vnoise(vec2(uv.x * 1.5, uv.y * 0.25)));
    }
#endif
    // basalt with glowing cracks
#if PATTERN == 2
    {
        float crack = 1.0 - smoothstep(0.0, 0.05, abs(vnoise(uv * 0.45 + 3.1) - 0.5));
        glow += uHazard * crack * 0.45;
        return mix(base, alt, vnoise(uv * 0.8));
    }
#endif
    // meadow tops, layered earth
#if PATTERN == 3
    {
        if (top) return mix(base, alt, vnoise(uv * 0.6) * 0.7 + vnoise(uv * 2.3) * 0.3);
        return mix(base, alt, step(0.5, fract(uv.y * 1.2 + vnoise(uv * 0.5) * 0.6)));
    }
#endif
    // rippled sand, sandstone bricks
#if PATTERN == 4
    {
        if (top) {
            float r = fract(uv.x * 0.6 + uv.y * 0.2 + vnoise(uv * 0.3) * 1.5);
            return mix(base, alt, smoothstep(0.0, 0.5, r) * smoothstep(1.0, 0.5, r) * 0.8);
        }
        float row = floor(uv.y * 2.0);
        vec2 cell = vec2(uv.x + 0.5 * mod(row, 2.0), uv.y * 2.0);
        vec2 f = fract(cell);
        if (min(f.x, f.y) < 0.06) return alt;
        return base * (0.9 + 0.2 * hash(floor(cell)));
    }
#endif
    // asphalt, facades of windows some of which are lit
#if PATTERN == 5
    {
        if (top) return base * (0.85 + 0.3 * vnoise(uv * 3.0));
        vec2 cell = uv * vec2(1.0, 0.8);
        vec2 f = fract(cell);
        if (f.x > 0.2 && f.x < 0.8 && f.y > 0.25 && f.y < 0.75) {
            if (hash(floor(cell)) > 0.62) glow += alt * 0.8;
            return base * 0.5;
        }
        return base;
    }
#endif
    // rough rock
#if PATTERN == 6
    {
        return mix(base, alt, vnoise(uv * 0.7) * 0.6 + vnoise(uv * 2.9) * 0.4);
    }
#endif
    // toy blocks: a chequer on top, stripes round the sides
#if PATTERN == 7
    {
        if (top) return mix(base, alt, mod(floor(uv.x * 0.5) + floor(uv.y * 0.5), 2.0) * detail);
        return mix(base, alt, step(0.5, fract(uv.y)));
    }
#endif
    return base;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 a = abs(n);
    bool top = a.y >= max(a.x, a.z);
    vec2 uv = top ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
    vec3 surface = uColour.rgb;
    float alpha = uColour.a;
    vec3 glow = vec3(0.0);
    vec3 toEye = uCamera - vWorld;
    float distance = length(toEye);
    // Fine stripes and chequers fade out with distance before they shimmer.
    float detail = clamp(1.5 - distance / 30.0, 0.0, 1.0);
    if (uTextured == 1) {
        if (uSurface == 1) {
            surface = groundColour(uv, top && n.y > 0.0, detail, glow);
            surface *= mix(vec3(1.0), texture(uGrid, uv * uGridScale).rgb, uGridStrength);
        } else if (uSurface == 2) {
#if PATTERN == 2
            float flow = vnoise(uv * 0.7);
            surface = mix(surface * 0.75, vec3(1.0, 0.85, 0.35), flow * flow);
#else
            // Broad warning stripes, seen from far above the kill floor.
            float far = clamp(2.0 - distance / 60.0, 0.0, 1.0);
            surface *= 1.0 - 0.35 * far * step(0.5, fract((uv.x + uv.y) * 0.25));
#endif
            glow += surface * uGlow;
        } else if (uSurface == 3) {
            surface = mix(surface, mix(surface, vec3(1.0), 0.55 * detail), mod(floor(uv.x) + floor(uv.y), 2.0));
            glow += surface * uGlow;
        } else if (uSurface == 4) {
            vec2 c = fract(uv * 0.5) - 0.5;
            surface *= 0.8 + 0.4 * step(0.5, fract(length(c) * 4.0));
            glow += surface * uGlow;
        } else if (uSurface == 5) {
            surface *= 1.0 - 0.15 * detail * step(0.5, fract(uv.x + uv.y));
        } else if (uSurface >= 6) {
            float band = step(0.5, fract(vWorld.y * 0.8));
            alpha *= 0.7 + 0.6 * band;
            glow += surface * 0.35;
        }
    }
    float sun = max(dot(n, uToSun), 0.0);
    if (uShadows == 1 && sun > 0.0) {
        vec3 p = vSun.xyz / vSun.w * 0.5 + 0.5;
        if (p.z < 1.0) {
            float z = p.z - 0.0015;
            float lit;
#if SHADOW_TAPS >= 9
            lit = 0.0;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    lit += texture(uShadowMap, vec3(p.xy + vec2(i, j) * uShadowTexel, z));
            lit /= 9.0;
#elif SHADOW_TAPS >= 4
            float h = 0.5 * uShadowTexel;
            lit = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-h, -h), z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(h, -h), z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(-h, h), z)) +
                          texture(uShadowMap, vec3(p.xy + vec2(h, h), z)));
#else
            lit = texture(uShadowMap, vec3(p.xy, z));
#endif
            sun *= lit;
        }
    }
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 colour = surface * (ambient + uSunColour * sun) + glow;
    if (uTextured == 1) {
        float r = 1.0 - max(dot(n, toEye / max(distance, 1e-4)), 0.0);
        r *= r;
        colour += uRim * (r * r * (1.0 - a.y));  // on the sides only: floors seen flat stay their colour
        if (uOutline == 1) {
            // Distance to the nearest edge of this face in world units.
            vec3 e = (0.5 - abs(vLocal)) * uSize + step(0.5, abs(vLocalNormal)) * 1e4;
            float edge = 1.0 - smoothstep(0.03, 0.09 + distance * 0.004, min(e.x, min(e.y, e.z)));
            colour = mix(colour, uEdge, edge * 0.6);
        }
    }
    float f = clamp((distance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColour = vec4(mix(colour, uFogColour, f * f * (3.0 - 2.0 * f)), alpha);
}
)";

}  // namespace

std::string litFragment(int pattern, int shadowTaps) {
    return "#version 330 core\n#define PATTERN " + std::to_string(pattern) + "\n#define SHADOW_TAPS " +
           std::to_string(shadowTaps) + "\n" + kLitFragmentBody;
}

const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uSunViewProjection;
void main() { gl_Position = uSunViewProjection * uModel * vec4(aPosition, 1.0); }
)";
const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle covering the screen at the far plane, drawn after the solid
// geometry so only the pixels nothing covers pay for it. Each corner
// carries its far-plane point; interpolated homogeneously, each pixel gets
// its own view ray.
const char* const kSkyVertex = R"(#version 330 core
uniform mat4 uInverseViewProjection;
out vec4 vFar;
void main() {
    vec2 ndc = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vFar = uInverseViewProjection * vec4(ndc, 1.0, 1.0);
    gl_Position = vec4(ndc, 1.0, 1.0);
}
)";
// The dome: horizon to zenith, a sun (or moon) with its glow, clouds on a
// plane above, stars at night, a skyline (SKYLINE 1 mountains, 2 a city).
namespace {
const char* const kSkyFragmentBody = AIRSTRAFE_NOISE_GLSL R"(
in vec4 vFar;
uniform vec3 uCamera;
uniform vec3 uToSun;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uBelow;
uniform vec3 uSunGlow;
uniform vec3 uCloudColour;
uniform vec3 uSkyline;
uniform float uSunDisc;
uniform float uClouds;
uniform float uStars;
out vec4 fragColour;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCamera);
    vec3 c = dir.y > 0.0 ? mix(uHorizon, uZenith, sqrt(dir.y)) : mix(uHorizon, uBelow, min(-dir.y * 3.0, 1.0));
    float s = max(dot(dir, uToSun), 0.0);
    float s4 = s * s;
    s4 *= s4;
    c += uSunGlow * (0.25 * s4 * s4 * s4 + 0.8 * uSunDisc * smoothstep(0.9990, 0.9996, s));
    if (dir.y > 0.02) {
        vec2 q = dir.xz / (dir.y + 0.12);
#if STARS
        {
            float star = step(0.9985, hash(floor(q * 160.0)));
            c += vec3(star * uStars * smoothstep(0.05, 0.35, dir.y));
        }
#endif
#if CLOUDS
        {
            // One octave, stretched: cheap, and enough for banks of cloud.
            float n = vnoise(q * vec2(0.9, 1.6) + 7.0);
            float cover = smoothstep(1.0 - uClouds, 1.3 - uClouds, n) * smoothstep(0.02, 0.2, dir.y);
            c = mix(c, uCloudColour * (0.85 + 0.15 * n), cover * 0.9);
        }
#endif
    }
#if SKYLINE > 0
    // Far shapes on the horizon, hazed towards its colour: a ridge of
    // mountains, or a city's blocks with lit windows.
    if (dir.y < 0.2 && dir.y > -0.05) {
        float az = atan(dir.x, dir.z);
#if SKYLINE == 1
        float h = 0.015 + 0.09 * vnoise(vec2(az * 3.0, 0.5)) + 0.025 * vnoise(vec2(az * 13.0, 4.5));
        if (dir.y < h) c = mix(uSkyline, uHorizon, 0.1 + 0.35 * clamp(dir.y / h, 0.0, 1.0));
#else
        float cell = floor(az * 70.0);
        float h = 0.012 + 0.07 * hash(vec2(cell, 1.0)) * hash(vec2(cell, 7.0));
        if (dir.y < h) {
            c = uSkyline;
            vec2 w = floor(vec2(az * 420.0, dir.y * 300.0));
            if (mod(w.x, 2.0) + mod(w.y, 2.0) < 0.5 && hash(w) > 0.6) c += vec3(0.55, 0.48, 0.28);
        }
#endif
    }
#endif
    fragColour = vec4(min(c, vec3(1.0)), 1.0);
}
)";

}  // namespace

std::string skyFragment(bool stars, bool clouds, int skyline) {
    return std::string("#version 330 core\n#define STARS ") + (stars ? "1" : "0") + "\n#define CLOUDS " +
           (clouds ? "1" : "0") + "\n#define SKYLINE " + std::to_string(skyline) + "\n" + kSkyFragmentBody;
}

#undef AIRSTRAFE_NOISE_GLSL

}  // namespace render::shaders
