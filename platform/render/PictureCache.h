// UI pictures by name: "knife_jade" is <pictures dir>/knife_jade.png, read
// with stb_image and kept as a GL texture for the rest of the run. The
// pictures are rasterised from the SVG sources in art/ at build time. A
// name without a file is remembered as missing and draws as before (a
// tinted rectangle), so a scene can name pictures the build does not ship.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

namespace render {

// $AIRSTRAFE_PICTURES_DIR when set, else the build's pictures folder.
std::filesystem::path picturesDir();

class PictureCache {
public:
    explicit PictureCache(std::filesystem::path dir = picturesDir()) : dir_(std::move(dir)) {}
    ~PictureCache();  // needs the GL context it loaded in
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The texture of a picture, 0 for none (empty name, no file, bad file).
    unsigned texture(const std::string& name);

private:
    std::filesystem::path dir_;
    std::unordered_map<std::string, unsigned> textures_;
};

}  // namespace render
