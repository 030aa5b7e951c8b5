// An SDL2 window with an OpenGL 3.3 core context. Landscape 16:9 by default,
// resizable, optionally fullscreen (desktop resolution) and vsynced.
#pragma once

#include <string>

struct SDL_Window;

namespace render {

struct WindowConfig {
    std::string title = "airstrafe";
    int width = 1280;  // pixels
    int height = 720;  // pixels
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // no window on screen (benchmarks); still drawable
};

class Window {
public:
    // Throws RenderError with a readable reason (no display, no GL 3.3).
    explicit Window(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }

    // Size of the drawable in pixels (can differ from window units on HiDPI).
    int drawableWidth() const;
    int drawableHeight() const;

    bool fullscreen() const { return fullscreen_; }
    void toggleFullscreen();
    void swap();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
};

}  // namespace render
