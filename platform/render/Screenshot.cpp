/*
 * Takes the rendered frame out of OpenGL and saves it as a PNG. readFrame() needs the GL context
 * current and returns an opaque image with its top row first, which is the layout writePng() hands
 * on; the remaining functions choose where the file goes and what it is called.
 */
#include "platform/render/Screenshot.h"

#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"
#include "platform/render/Gl.h"

#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace render {

Image readFrame(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows arrive without padding, matching the buffer size and the row arithmetic below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // GL's first row is the bottom one; files start at the top.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> swapRow(row);
    // Swaps rows in pairs from the outside in. With a height of 5, rows 0 and 4 and then 1 and 3
    // change places, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = image.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = image.rgba.data() + static_cast<std::size_t>(height - 1 - y) * row;
        std::memcpy(swapRow.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swapRow.data(), row);
    }
    // The window has no use for alpha; a PNG viewer would show holes.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

bool writePng(const std::filesystem::path& path, const Image& image) {
    std::error_code ec;
    // A failure here is not reported on its own: the write below then fails and logs it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    const int ok = stbi_write_png(path.string().c_str(), image.width, image.height, 4, image.rgba.data(),
                                  image.width * 4);
    if (!ok) {
        engine::log::error("screenshot: cannot write " + path.string());
        return false;
    }
    engine::log::info("screenshot saved to " + path.string());
    return true;
}

// A variable that is unset, empty or names no existing folder falls through to the next choice.
std::filesystem::path screenshotFolder() {
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg && std::filesystem::is_directory(xdg))
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
        if (std::filesystem::is_directory(pictures)) return pictures;
    }
    // This folder need not exist yet, as writePng() creates it.
    return std::filesystem::path(engine::userDataDir()) / "screenshots";
}

std::string screenshotFileName(const std::string& timestamp, int index) {
    return "airstrafe-" + timestamp + "-" + std::to_string(index) + ".png";
}

}  // namespace render
