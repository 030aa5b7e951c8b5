/*
 * Works out per-user folders from the environment, falling back to the home folder and then the
 * system's temporary one.
 */
#include "platform/engine/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {

namespace {
std::string xdgDir(const char* variable, const char* fallback) {
    std::filesystem::path base;
    // A variable set to an empty string counts as unset.
    if (const char* v = std::getenv(variable); v && *v) {
        base = v;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / fallback;
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return (base / "airstrafe").string();
}
}  // namespace

std::string userDataDir() {
    std::string dir = xdgDir("XDG_DATA_HOME", ".local/share");
    std::error_code ec;
    // With ec a failure does not throw; the path is returned either way.
    std::filesystem::create_directories(dir, ec);
    return dir;
}

std::string userConfigDir() { return xdgDir("XDG_CONFIG_HOME", ".config"); }

}  // namespace engine
