// A contact sheet of every map seen from its start (or from before its
// finish, or from above the start looking down the course), without the
// HUD: one tile per map, its name and theme under it, for telling the
// themes apart at a glance (docs/themes.png, docs/themes_finish.png).
// --tiles also writes each tile alone: the map pictures of the map lists
// and the lobby (scripts/map-pictures).
//
//   tests/render/with_display.sh build/default/bench/render/render_sheet --out docs/themes.png
//   tests/render/with_display.sh build/default/bench/render/render_sheet --look finish --out docs/themes_finish.png
#include "app/RenderLook.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/DesktopClient.h"
#include "platform/render/RenderError.h"
#include "platform/render/Screenshot.h"
#include "platform/render/WorldTheme.h"
#include "platform/services/Graphics.h"
#include "platform/ui/Canvas.h"
#include "scenes/MapLoader.h"
#include "scenes/SceneRegistry.h"

#include <CLI/CLI.hpp>
#include <glm/glm.hpp>
#include <stb_easy_font.h>
#include <stb_image.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Tile {
    std::string map;
    std::string theme;
    render::Image image;  // the full-size frame
};

// A camera `back` units before the target on the line from the start, a
// little above it, looking at it (the world is left-handed, +z forward).
void aimAt(engine::GameObject& camera, const glm::vec3& start, const glm::vec3& target, float back, float up) {
    glm::vec3 along = target - start;
    along.y = 0.0f;
    along = glm::length(along) > 0.1f ? glm::normalize(along) : glm::vec3(0, 0, 1);
    const glm::vec3 eye = target - along * back + glm::vec3(0, up, 0);
    const glm::vec3 forward = glm::normalize(target - eye);
    const float yaw = glm::degrees(std::atan2(forward.x, forward.z));
    const float pitch = glm::degrees(-std::asin(forward.y));
    camera.transform().setPositionAndRotation(eye, engine::fromEuler(pitch, yaw, 0.0f));
}

// The frame of one map's start at `width` x `height`, via a PNG file the
// client writes (it only reads its frame inside its own draw).
bool shoot(const std::string& map, const std::string& look, int width, int height, int quality,
           const std::filesystem::path& scratch, Tile& out) {
    const bool finish = look == "finish";
    engine::Engine e;
    physics::PhysicsWorld world(e);
    if (!scenes::buildMapSceneFromFile(e, scenes::defaultMapsDir(), map)) return false;
    const engine::GameObject* start = e.find("player");
    engine::GameObject& camera = e.createObject("Main Camera");
    const engine::GameObject* goal = finish ? e.findWithTag("Finish") : nullptr;
    if (finish && !goal) return false;
    const engine::GameObject* end = look == "course" ? e.findWithTag("Finish") : nullptr;
    if (goal)
        aimAt(camera, start ? start->transform().position() : glm::vec3(0.0f), goal->transform().position(), 12.0f, 4.0f);
    else if (start && end) {
        // Behind and above the start, looking down the first stretch towards the finish.
        const glm::vec3 from = start->transform().position();
        glm::vec3 along = end->transform().position() - from;
        along.y = 0.0f;
        along = glm::length(along) > 0.1f ? glm::normalize(along) : glm::vec3(0, 0, 1);
        aimAt(camera, from, from + along * 22.0f, 30.0f, 12.0f);
    } else if (start)
        camera.transform().setPositionAndRotation(start->transform().position() + glm::vec3(0, 0.7f, 0),
                                                  start->transform().rotation());
    for (ui::Canvas* canvas : e.findObjectsOfType<ui::Canvas>()) canvas->gameObject().setActive(false);
    if (const engine::GameObject* level = e.find("level"))
        if (const auto* theme = level->getComponent<render::WorldTheme>()) out.theme = render::themeName(theme->theme);
    services::graphics().setQualityLevel(quality, true);
    services::graphics().setShadows(true);
    services::graphics().setAntiAliasing(0);
    render::WindowConfig config;
    config.width = width;
    config.height = height;
    config.vsync = false;
    render::DesktopClient client(e, config);
    for (int i = 0; i < 3; ++i) client.runFrame(1.0 / 60.0);
    client.requestScreenshot(scratch);
    client.runFrame(1.0 / 60.0);
    if (!client.lastScreenshotOk()) return false;
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(scratch.c_str(), &w, &h, &channels, 4);
    if (!pixels) return false;
    out.map = map;
    out.image.width = w;
    out.image.height = h;
    out.image.rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(pixels);
    return true;
}

void fill(render::Image& sheet, int x0, int y0, int x1, int y1, const unsigned char rgb[3]) {
    for (int y = std::max(y0, 0); y < std::min(y1, sheet.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, sheet.width); ++x) {
            unsigned char* p = &sheet.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(sheet.width) +
                                            static_cast<std::size_t>(x)) * 4];
            p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
        }
}

// stb_easy_font's quads are axis aligned: each is a filled rectangle.
void label(render::Image& sheet, int x, int y, const std::string& text, int scale) {
    static char buffer[64000];
    std::string copy = text;
    const int quads = stb_easy_font_print(0.0f, 0.0f, copy.data(), nullptr, buffer, sizeof buffer);
    const unsigned char white[3] = {255, 255, 255};
    for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);  // 4 vertices of x, y, z, colour
        const int qx0 = static_cast<int>(v[0]), qy0 = static_cast<int>(v[1]);
        const int qx1 = static_cast<int>(v[8]), qy1 = static_cast<int>(v[9]);
        fill(sheet, x + qx0 * scale, y + qy0 * scale, x + qx1 * scale, y + qy1 * scale, white);
    }
}

}  // namespace

int main(int argc, char** argv) {
    app::installRenderLook();
    CLI::App app{"Save a contact sheet of every map's start"};
    std::string out = "themes.png", look = "start";
    int quality = 2, columns = 6, tileWidth = 320, tileHeight = 180;
    app.add_option("--out", out, "PNG to write")->capture_default_str();
    app.add_option("--quality", quality, "Quality level, 0 (VeryLow) to 5 (Ultra)")->check(CLI::Range(0, 5))->capture_default_str();
    std::string tiles;
    app.add_option("--look", look,
                   "start (the view a run starts with), finish (the finish from before it) or course (from above "
                   "the start, down the course)")
        ->check(CLI::IsMember({"start", "finish", "course"}))
        ->capture_default_str();
    app.add_option("--columns", columns)->check(CLI::Range(1, 20))->capture_default_str();
    app.add_option("--tile-width", tileWidth, "Tile width; each frame is drawn at twice this and halved")
        ->check(CLI::Range(64, 960))
        ->capture_default_str();
    app.add_option("--tiles", tiles, "Also write each tile alone as DIR/map_<name>.png (the map pictures)");
    CLI11_PARSE(app, argc, argv);
    if (!tiles.empty()) std::filesystem::create_directories(tiles);
    tileHeight = tileWidth * 9 / 16;

    std::vector<std::string> maps;
    for (const auto& f : std::filesystem::directory_iterator(scenes::defaultMapsDir()))
        if (f.path().extension() == ".json") maps.push_back(f.path().stem().string());
    std::sort(maps.begin(), maps.end());

    constexpr int kLabel = 18;
    const int rows = (static_cast<int>(maps.size()) + columns - 1) / columns;
    render::Image sheet;
    sheet.width = columns * tileWidth;
    sheet.height = rows * (tileHeight + kLabel);
    sheet.rgba.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height) * 4, 0);
    const unsigned char band[3] = {24, 24, 28};
    fill(sheet, 0, 0, sheet.width, sheet.height, band);
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("airstrafe_sheet_tile_" + std::to_string(getpid()) + ".png");
    try {
        for (std::size_t i = 0; i < maps.size(); ++i) {
            Tile tile;
            if (!shoot(maps[i], look, tileWidth * 2, tileHeight * 2, quality, scratch, tile)) {
                std::cerr << "render_sheet: " << maps[i] << " could not be drawn\n";
                return 1;
            }
            const int ox = static_cast<int>(i) % columns * tileWidth;
            const int oy = static_cast<int>(i) / columns * (tileHeight + kLabel);
            // Halve with a 2x2 box filter.
            for (int y = 0; y < tileHeight; ++y)
                for (int x = 0; x < tileWidth; ++x)
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += tile.image.rgba[(static_cast<std::size_t>(y * 2 + dy) *
                                                            static_cast<std::size_t>(tile.image.width) +
                                                        static_cast<std::size_t>(x * 2 + dx)) * 4 + static_cast<std::size_t>(c)];
                        sheet.rgba[(static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(sheet.width) +
                                    static_cast<std::size_t>(ox + x)) * 4 + static_cast<std::size_t>(c)] =
                            static_cast<unsigned char>(sum / 4);
                    }
            if (!tiles.empty()) {
                render::Image alone;
                alone.width = tileWidth;
                alone.height = tileHeight;
                alone.rgba.resize(static_cast<std::size_t>(tileWidth) * static_cast<std::size_t>(tileHeight) * 4);
                for (int y = 0; y < tileHeight; ++y)
                    std::copy_n(&sheet.rgba[(static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(sheet.width) +
                                             static_cast<std::size_t>(ox)) * 4],
                                static_cast<std::size_t>(tileWidth) * 4,
                                &alone.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(tileWidth) * 4]);
                const std::string path = (std::filesystem::path(tiles) / ("map_" + tile.map + ".png")).string();
                if (!render::writePng(path, alone)) {
                    std::cerr << "render_sheet: cannot write " << path << '\n';
                    return 1;
                }
            }
            label(sheet, ox + 4, oy + tileHeight + 3, tile.map + "  (" + tile.theme + ")", 1);
            std::cerr << tile.map << ' ' << tile.theme << '\n';
        }
    } catch (const render::RenderError& error) {
        std::cerr << "render_sheet: " << error.what() << '\n';
        return 3;
    }
    std::filesystem::remove(scratch);
    if (!render::writePng(out, sheet)) return 1;
    std::cout << out << '\n';
    return 0;
}
