// Frame captures as PNG files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace render {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // top row first
};

// Reads the frame just drawn (the back buffer, before the swap).
Image readFrame(int width, int height);

// Writes a PNG; false (and a log line) when the file cannot be written.
bool writePng(const std::filesystem::path& path, const Image& image);

// Where F12 saves: the user's pictures folder ($XDG_PICTURES_DIR or
// ~/Pictures) when it exists, else the data folder's "screenshots".
std::filesystem::path screenshotFolder();
// "airstrafe-YYYYMMDD-HHMMSS-N.png" with N counting shots of this second.
std::string screenshotFileName(const std::string& timestamp, int index);

}  // namespace render
