#include "platform/render/DesktopClient.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/render/CameraView.h"
#include "platform/render/DesktopInput.h"
#include "platform/render/GameLook.h"
#include "platform/render/ImGuiLayer.h"
#include "platform/render/PictureCache.h"
#include "platform/render/PlayerLabels.h"
#include "platform/render/SceneItems.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/UiPainter.h"
#include "platform/services/Graphics.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyboardNavigator.h"
#include "platform/ui/PointerDispatcher.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace render {

namespace {
// Local time to the second. Two calls within one second give the same text, so the F12 shot passes
// a running number along with it.
std::string timestampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A small cross with a dark outline at the centre of the player's view, so
// it reads on sky and on floors alike. Drawn under the UI: screens cover it.
void drawCrosshair(ImDrawList* list, ImVec2 display) {
    // At a height of 1080 the scale is 1; at 540 and below it stays at 0.5, so the lines do not
    // get too thin to see.
    const float s = std::max(display.y / 1080.0f, 0.5f);  // reference height 1080
    const ImVec2 c(display.x * 0.5f, display.y * 0.5f);
    const float gap = 5.0f * s, arm = 12.0f * s;
    // The dark pass must come first: its lines are 4 wide and the light ones 2, which leaves a
    // dark edge of 1 on either side.
    for (int pass = 0; pass < 2; ++pass) {
        const ImU32 colour = pass == 0 ? IM_COL32(0, 0, 0, 150) : IM_COL32(255, 255, 255, 230);
        const float width = (pass == 0 ? 4.0f : 2.0f) * s;
        list->AddLine({c.x - gap - arm, c.y}, {c.x - gap, c.y}, colour, width);
        list->AddLine({c.x + gap, c.y}, {c.x + gap + arm, c.y}, colour, width);
        list->AddLine({c.x, c.y - gap - arm}, {c.x, c.y - gap}, colour, width);
        list->AddLine({c.x, c.y + gap}, {c.x, c.y + gap + arm}, colour, width);
    }
}

// A checkpoint or the finish lights the screen's edges in its colour,
// fading inwards and over time.
void drawEdgeFlash(ImDrawList* list, ImVec2 display, const EdgeFlash& flash) {
    if (flash.strength <= 0.0f) return;
    const auto channel = [](float c) { return static_cast<int>(std::clamp(c, 0.0f, 1.0f) * 255.0f); };
    const ImU32 edge = IM_COL32(channel(flash.colour.x), channel(flash.colour.y), channel(flash.colour.z),
                                channel(flash.strength * 0.55f));
    const ImU32 clear = edge & ~IM_COL32_A_MASK;
    const float w = display.x * 0.12f, h = display.y * 0.12f;
    list->AddRectFilledMultiColor({0, 0}, {w, display.y}, edge, clear, clear, edge);
    list->AddRectFilledMultiColor({display.x - w, 0}, display, clear, edge, edge, clear);
    list->AddRectFilledMultiColor({0, 0}, {display.x, h}, edge, edge, clear, clear);
    list->AddRectFilledMultiColor({0, display.y - h}, display, clear, clear, edge, edge);
}

// Streaks from the screen's edges towards its centre, fresh each frame,
// thicker and more of them the stronger the effect.
void drawSpeedLines(ImDrawList* list, ImVec2 display, float strength, unsigned frame) {
    if (strength <= 0.0f) return;
    const ImVec2 c(display.x * 0.5f, display.y * 0.5f);
    const float reach = std::sqrt(c.x * c.x + c.y * c.y);
    const int count = 12 + static_cast<int>(strength * 28.0f);
    unsigned seed = frame * 2654435761u + 1u;
    auto next = [&seed] {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        return static_cast<float>(seed % 10000u) / 10000.0f;
    };
    for (int i = 0; i < count; ++i) {
        const float angle = next() * 6.2831853f;
        const float inner = reach * (0.55f + 0.25f * next()), outer = reach * 1.05f;
        const ImVec2 dir(std::cos(angle), std::sin(angle));
        const ImU32 colour = IM_COL32(255, 255, 255, static_cast<int>(40.0f + 90.0f * strength * next()));
        list->AddLine({c.x + dir.x * inner, c.y + dir.y * inner}, {c.x + dir.x * outer, c.y + dir.y * outer}, colour,
                      1.0f + 2.0f * strength);
    }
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
    pictures_ = std::make_unique<PictureCache>();
    ui_ = std::make_unique<UiPainter>(imgui_->font(), imgui_->titleFont(), pictures_.get());
    input_ = std::make_unique<DesktopInput>(engine_);
    keys_ = std::make_unique<ui::KeyboardNavigator>(engine_);
    pollerId_ = engine_.addPoller([this] { poll(); });
    engine_.setRenderer([this] { draw(); });
}

// Both callbacks hold this object's pointer, so they are taken back before the members go. The
// engine must therefore outlive the client.
DesktopClient::~DesktopClient() {
    engine_.setRenderer(nullptr);
    engine_.removePoller(pollerId_);
}

void DesktopClient::setFeedsGameInput(bool on) {
    input_->setFeedsGameInput(on);
}

void DesktopClient::setMouseSensitivity(std::function<float()> lookup) {
    input_->setMouseSensitivity(std::move(lookup));
}

void DesktopClient::setKeyBindings(std::function<std::vector<KeyBinding>()> lookup) {
    input_->setKeyBindings(std::move(lookup));
}

bool DesktopClient::mouseCaptured() const { return input_->mouseCaptured(); }

const FrameStats& DesktopClient::lastFrameStats() const { return scene_->lastFrame(); }

void DesktopClient::runFrame(double dt) {
    frameSeconds_ = dt;
    engine_.runFrame(dt);
    frameSeconds_ = 0.0;
}

// Polls and draws once directly, without running an engine frame.
void DesktopClient::showStill() {
    poll();
    draw();
}

void DesktopClient::addKeyAction(SDL_Scancode key, std::function<void()> action) {
    keyActions_.emplace_back(key, std::move(action));
}

bool DesktopClient::quitRequested() const {
    return closeRequested_ || engine_.quitRequested();
}

// Takes effect at the end of the next draw; a second request before then replaces the first. A
// failure is not logged here, unlike one from F12.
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
        // Key repeats skip this block, so holding F11 toggles fullscreen once and holding F12
        // takes one picture. Repeats can still reach menu navigation and the game input below.
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            if (isFullscreenKey(event.key)) {
                window_->toggleFullscreen();
                continue;
            }
            // Bound actions come before F12 but after the fullscreen keys, so a binding can
            // replace the screenshot key but not F11.
            if (runKeyAction(event.key.keysym.scancode)) continue;
            if (event.key.keysym.sym == SDLK_F12) {
                static int shotsThisRun = 0;
                pendingShot_ = screenshotFolder() / screenshotFileName(timestampNow(), ++shotsThisRun);
                shotByKey_ = true;
                continue;
            }
        }
        if (event.type == SDL_MOUSEMOTION) mouseMoved_ = true;
        // A key the menu used stops here and is not also passed to the game input.
        if (event.type == SDL_KEYDOWN && navigationKey(event.key)) continue;
        input_->handle(event, window_->sdlWindow());
    }
    input_->endPoll();
}

// Returns true when the key was bound, which ends its handling. If a key was bound twice, the
// first binding runs.
bool DesktopClient::runKeyAction(SDL_Scancode key) {
    for (const auto& [bound, action] : keyActions_)
        if (bound == key) {
            action();
            return true;
        }
    return false;
}

bool DesktopClient::navigationKey(const SDL_KeyboardEvent& key) {
    // In a map the arrows and Space steer; a focused text field takes typing.
    if (localPlayer(engine_)) return false;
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
    const auto camera = findCamera(engine_, fieldOfView_);
    const bool running = camera && localPlayer(engine_);
    const float speedEffect = running && services::graphics().speedEffectOn() ? feel_.speedEffect() : 0.0f;
    if (camera) {
        SceneItems items = collectSceneItems(engine_);
        CameraView view = *camera;
        if (running) {
            feel_.update(*camera, items, static_cast<float>(frameSeconds_));
            const glm::mat4 sway = feel_.handsOffset();
            for (DrawItem& hand : items.hands) hand.model = sway * hand.model;
            view.fieldOfView += speedEffect * kSpeedEffectWidening;  // the drawing only: aim and play stay
        }
        scene_->draw(items, view, width, height);
    } else
        scene_->clear(width, height);

    imgui_->beginFrame();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    if (camera) drawPlayerLabels(engine_, *camera, ImGui::GetBackgroundDrawList(), imgui_->font(), display.x, display.y);
    if (running) {
        drawEdgeFlash(ImGui::GetBackgroundDrawList(), display, feel_.flash());
        drawSpeedLines(ImGui::GetBackgroundDrawList(), display, speedEffect, frameCount_++);
        drawCrosshair(ImGui::GetBackgroundDrawList(), display);
    }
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
    // Cleared after a failure too, so a path that cannot be written is not tried again every
    // frame.
    pendingShot_.reset();
}

}  // namespace render
