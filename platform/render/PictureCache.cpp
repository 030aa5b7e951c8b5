#include "platform/render/PictureCache.h"

#include "platform/engine/Log.h"
#include "platform/render/Gl.h"

#include <stb_image.h>

#include <cstdlib>

#ifndef AIRSTRAFE_PICTURES_DIR_DEFAULT
#define AIRSTRAFE_PICTURES_DIR_DEFAULT "pictures"
#endif

namespace render {

std::filesystem::path picturesDir() {
    if (const char* dir = std::getenv("AIRSTRAFE_PICTURES_DIR"); dir && *dir) return dir;
    return AIRSTRAFE_PICTURES_DIR_DEFAULT;
}

namespace {

// Only plain picture names reach the file system: no folders, no "..".
bool isPictureName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

unsigned load(const std::filesystem::path& file) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        engine::log::warn("render: cannot read picture " + file.string() + ": " + stbi_failure_reason());
        return 0;
    }
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    stbi_image_free(pixels);
    return id;
}

}  // namespace

PictureCache::~PictureCache() {
    for (auto& [name, id] : textures_)
        if (id) glDeleteTextures(1, &id);
}

unsigned PictureCache::texture(const std::string& name) {
    if (!isPictureName(name)) return 0;
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    const std::filesystem::path file = dir_ / (name + ".png");
    std::error_code ec;
    const unsigned id = std::filesystem::is_regular_file(file, ec) ? load(file) : 0;
    textures_.emplace(name, id);
    return id;
}

}  // namespace render
