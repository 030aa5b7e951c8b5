/*
 * Paints one repeating grid tile on the CPU and keeps it as a mipmapped GL texture. The
 * constructor uploads the result of gridTexels, builds the mip chain and looks up the anisotropy
 * limit, which setFiltering then relies on whenever the quality changes. A current GL context is
 * needed for everything but gridTexels.
 */
#include "platform/render/GridTexture.h"

#include "platform/render/Gl.h"

#include <algorithm>
#include <string_view>

#ifndef GL_TEXTURE_MAX_ANISOTROPY
#define GL_TEXTURE_MAX_ANISOTROPY 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY 0x84FF
#endif

namespace render {

namespace {
// 256 / 4 = 64; the tile has to divide evenly for the lines to fall on whole units.
constexpr int kUnitTexels = kGridTexels / static_cast<int>(kGridTileUnits);  // texels per world unit

// Distance in texels to the nearest line of a family with this spacing.
int toLine(int t, int spacing) {
    // Measures to the line on either side, so distances wrap across the tile's edge: with spacing
    // 256, texel 254 is 2 away, just like texel 2.
    const int m = t % spacing;
    return std::min(m, spacing - m);
}
}  // namespace

std::vector<std::uint8_t> gridTexels() {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kGridTexels * kGridTexels * 4));
    for (int y = 0; y < kGridTexels; ++y) {
        for (int x = 0; x < kGridTexels; ++x) {
            // Halves of the tile alternate a little, which survives the
            // smallest mip levels where the lines have blurred away.
            const bool checker = ((x < kGridTexels / 2) != (y < kGridTexels / 2));
            float v = checker ? 0.90f : 0.97f;
            // Major lines are tested first because each is also a minor one. They cover texels
            // 254, 255, 0, 1 and 2, five wide across the seam of repeated tiles; minor lines are
            // one texel wide, at 64, 128 and 192.
            const int major = std::min(toLine(x, kGridTexels), toLine(y, kGridTexels));
            const int minor = std::min(toLine(x, kUnitTexels), toLine(y, kUnitTexels));
            if (major <= 2)
                v = 0.50f;
            else if (minor <= 0)
                v *= 0.72f;
            // Adding 0.5 rounds to the nearest value: a minor line on the lighter half is 0.97 *
            // 0.72 * 255, about 178.1, stored as 178.
            const auto byte = static_cast<std::uint8_t>(v * 255.0f + 0.5f);
            std::uint8_t* p = &out[static_cast<std::size_t>((y * kGridTexels + x) * 4)];
            p[0] = p[1] = p[2] = byte;
            p[3] = 255;
        }
    }
    return out;
}

GridTexture::GridTexture() {
    const std::vector<std::uint8_t> texels = gridTexels();
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kGridTexels, kGridTexels, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Has to follow the upload, since the smaller levels are computed from level 0.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Anisotropic filtering is an extension on GL 3.3; without it the
    // higher levels simply filter trilinearly.
    GLint extensions = 0;
    // A core profile lists extensions one by one through glGetStringi, not as a single string.
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::string_view(name) == "GL_EXT_texture_filter_anisotropic") {
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &maxAnisotropy_);
            break;
        }
    }
    // Comes after the search above, which sets the limit it clamps to.
    setFiltering(TextureFiltering::Trilinear, 1);
}

GridTexture::~GridTexture() { glDeleteTextures(1, &id_); }

// Leaves this texture bound on whichever unit is active. A request for 16 on hardware limited to 8
// gives 8, and 0 gives 1; without the extension the limit stays 1 and the parameter is not
// touched.
void GridTexture::setFiltering(TextureFiltering filtering, int anisotropy) {
    glBindTexture(GL_TEXTURE_2D, id_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    filtering == TextureFiltering::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                                       : GL_LINEAR_MIPMAP_NEAREST);
    if (maxAnisotropy_ > 1.0f)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY,
                        std::clamp(static_cast<float>(anisotropy), 1.0f, maxAnisotropy_));
}

// Units count from 0, and the chosen one stays active afterwards.
void GridTexture::bind(int unit) const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, id_);
}

}  // namespace render
