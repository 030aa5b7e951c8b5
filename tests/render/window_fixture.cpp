// The window tests' shared helpers (WindowFixture.h).
#include "WindowFixture.h"

#include <cstdlib>
#include <dlfcn.h>
#include <stb_image.h>
#include <unistd.h>

namespace rendertest {

Png loadPng(const std::filesystem::path& path) {
    // On failure the caller gets a Png whose rgb is empty; there is no exception, so tests have to
    // assert on the size.
    Png png;
    int channels = 0;
    // The final 3 forces three bytes per pixel whatever the file holds; channels only receives the
    // file's own count. A 640x360 shot therefore yields 640 * 360 * 3 = 691200 bytes.
    unsigned char* data = stbi_load(path.string().c_str(), &png.width, &png.height, &channels, 3);
    if (!data) return png;
    png.rgb.assign(data,
                   data + static_cast<std::size_t>(png.width) * static_cast<std::size_t>(png.height) * 3);
    stbi_image_free(data);
    return png;
}

void pinDriverLibraries() {
    const char* const libraries[] = {
        "libGL.so.1",
        "libGLX.so.0",
        "libGLX_mesa.so.0",
        "libEGL.so.1",
        "libEGL_mesa.so.0",
        "libGLdispatch.so.0",
        "libX11.so.6",
        "libX11-xcb.so.1",
        "libxcb.so.1",
        "libXext.so.6",
        "libXcursor.so.1",
        "libXi.so.6",
        "libXrandr.so.2",
        "libXss.so.1",
        "libXinerama.so.1",
        "libXfixes.so.3",
        "libdbus-1.so.3",
        "libgbm.so.1",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
    };
    // RTLD_NODELETE keeps a library mapped even after its users dlclose it. The result is ignored,
    // so a library this machine lacks is skipped.
    for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

namespace {
// Before any test opens a window.
const bool kPinned = (pinDriverLibraries(), true);
}  // namespace

std::filesystem::path scratchDir(const std::string& name) {
    const char* kept = std::getenv("AIRSTRAFE_TEST_SHOTS");
    const char* home = std::getenv("HOME");
    const std::filesystem::path base = kept && *kept ? std::filesystem::path(kept)
                                       : home && *home ? std::filesystem::path(home)
                                                       : std::filesystem::temp_directory_path();
    auto dir = base / ("airstrafe_render_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace rendertest
