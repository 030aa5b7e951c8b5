// Shared by the window tests: skips a test when no window can be opened
// (no display, no xvfb-run) and loads the PNGs it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rendertest {

// Loads the GL driver stack once for the whole process and keeps it mapped.
// SDL and Mesa unload their drivers when a window closes; the leak checker
// would then see the drivers' own leftovers with no library name, and the
// driver-only suppressions (lsan.supp) could not match them.
void pinDriverLibraries();

inline bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

#define SKIP_WITHOUT_DISPLAY() \
    if (!rendertest::haveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)"

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, top row first
    std::uint32_t at(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
};

Png loadPng(const std::filesystem::path& path);

// A fresh folder for one test's files (screenshots): inside the test's own
// home, which goes when the test ends; AIRSTRAFE_TEST_SHOTS=FOLDER keeps
// them there instead, to look at.
std::filesystem::path scratchDir(const std::string& name);

}  // namespace rendertest
