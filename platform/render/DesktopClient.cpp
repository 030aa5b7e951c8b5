#include "platform/render/DesktopClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/CameraView.h"
#include "platform/render/DesktopInput.h"
#include "platform/render/ImGuiLayer.h"
#include "platform/render/SceneItems.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/UiPainter.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyboardNavigator.h"
#include "platform/ui/PointerDispatcher.h"

#include <SDL.h>
#include <imgui.h>

#include <ctime>

namespace render {

namespace {
std::string timestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool isFullscreenKey(const SDL_KeyboardEvent& key) {
    return key.keysym.sym == SDLK_F11 ||
           ((key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) &&
            (key.keysym.mod & KMOD_ALT));
}
}  // namespace

DesktopClient::DesktopClient(engine::Engine& engine, const WindowConfig& config) : engine_(engine) {
    window_ = std::make_unique<Window>(config);
    imgui_ = std::make_unique<ImGuiLayer>(*window_);
    scene_ = std::make_unique<SceneRenderer>();
    ui_ = std::make_unique<UiPainter>(imgui_->font(), imgui_->titleFont());
    input_ = std::make_unique<DesktopInput>(engine_);
    keys_ = std::make_unique<ui::KeyboardNavigator>(engine_);
    pollerId_ = engine_.addPoller([this] { poll(); });
    engine_.setRenderer([this] { draw(); });
}

DesktopClient::~DesktopClient() {
    engine_.setRenderer(nullptr);
    engine_.removePoller(pollerId_);
}

void DesktopClient::setFeedsGameInput(bool on) {
    input_->setFeedsGameInput(on);
}

void DesktopClient::runFrame(double dt) {
    engine_.runFrame(dt);
}

bool DesktopClient::quitRequested() const {
    return closeRequested_ || engine_.quitRequested();
}

void DesktopClient::requestScreenshot(std::filesystem::path path) {
    pendingShot_ = std::move(path);
    shotByKey_ = false;
}

void DesktopClient::poll() {
    input_->beginFrame(window_->drawableWidth(), window_->drawableHeight());
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            closeRequested_ = true;
            continue;
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (isFullscreenKey(event.key)) {
                window_->toggleFullscreen();
                continue;
            }
            if (event.key.keysym.sym == SDLK_F12) {
                static int shotsThisRun = 0;
                pendingShot_ = screenshotFolder() / screenshotFileName(timestampNow(), ++shotsThisRun);
                shotByKey_ = true;
                continue;
            }
        }
        if (event.type == SDL_MOUSEMOTION) mouseMoved_ = true;
        if (event.type == SDL_KEYDOWN && navigationKey(event.key)) continue;
        input_->handle(event, window_->sdlWindow());
    }
    input_->endPoll();
}

bool DesktopClient::navigationKey(const SDL_KeyboardEvent& key) {
    // In a map the arrows and Space steer; a focused text field takes typing.
    if (engine_.find("playa_local")) return false;
    for (const ui::InputField* field : engine_.findObjectsOfType<ui::InputField>())
        if (field->focused()) return false;
    switch (key.keysym.sym) {
        case SDLK_UP: return keys_->key(ui::NavKey::Up);
        case SDLK_DOWN: return keys_->key(ui::NavKey::Down);
        case SDLK_LEFT: return keys_->key(ui::NavKey::Left);
        case SDLK_RIGHT: return keys_->key(ui::NavKey::Right);
        case SDLK_TAB: return keys_->key((key.keysym.mod & KMOD_SHIFT) ? ui::NavKey::Previous : ui::NavKey::Next);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: return keys_->key(ui::NavKey::Press);
        default: return false;
    }
}

void DesktopClient::draw() {
    const auto started = SDL_GetPerformanceCounter();
    const int width = window_->drawableWidth(), height = window_->drawableHeight();
    if (auto camera = findCamera(engine_, fieldOfView_))
        scene_->draw(collectSceneItems(engine_), *camera, width, height);
    else
        scene_->clear(width, height);

    imgui_->beginFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ui_->setFocus(keys_->focused());
    {
        const ImVec2 mouse = ImGui::GetIO().MousePos;
        // Only a mouse that moved over the window lights widgets up (not
        // wherever the pointer happened to rest when the window opened).
        const bool inside = hoverLight_ && mouseMoved_ && mouse.x >= 0.0f && mouse.y >= 0.0f && mouse.x < display.x && mouse.y < display.y;
        ui_->setHover(inside ? ui::PointerDispatcher(engine_).hitTest(ui_->toReference({mouse.x, mouse.y})) : nullptr);
    }
    ui_->paint(engine_, ImGui::GetBackgroundDrawList(), display.x, display.y);
    imgui_->endFrame();

    if (pendingShot_) saveScreenshot();
    window_->swap();
    lastDrawSeconds_ = static_cast<double>(SDL_GetPerformanceCounter() - started) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
}

void DesktopClient::saveScreenshot() {
    const Image image = readFrame(window_->drawableWidth(), window_->drawableHeight());
    lastScreenshotOk_ = writePng(*pendingShot_, image);
    if (lastScreenshotOk_) ++screenshotsTaken_;
    if (!lastScreenshotOk_ && shotByKey_) engine::log::warn("screenshot: F12 capture failed");
    pendingShot_.reset();
}

}  // namespace render
