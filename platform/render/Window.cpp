#include "platform/render/Window.h"

#include "platform/engine/Log.h"
#include "platform/render/RenderError.h"

#include <SDL.h>

namespace render {

namespace {
// SDL's video subsystem is reference counted: every window holds one count.
void initVideo() {
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    const char* display = SDL_getenv("DISPLAY");
    // With a DISPLAY, ask for X11 by name: SDL's own pick falls back to the
    // offscreen driver when one X connection attempt fails, which Xvfb under
    // load does now and then. Named, a failure is reported and retried.
    const bool x11 = !(requested && *requested) && display && *display;
    if (x11) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    constexpr int kAttempts = 5;
    for (int attempt = 1; SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0; ++attempt) {
        if (!x11 || attempt == kAttempts)
            throw RenderError(std::string("cannot open a window: ") + SDL_GetError() +
                              " (no display? set DISPLAY or run under xvfb-run)");
        SDL_Delay(50);
    }
    // With no display SDL falls back to drivers that draw nowhere; a game
    // window nobody can see is a failure unless it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        throw RenderError("cannot open a window: no display found (set DISPLAY or run under xvfb-run)");
    }
}
}  // namespace

Window::Window(const WindowConfig& config) : fullscreen_(config.fullscreen) {
    if (config.width <= 0 || config.height <= 0)
        throw RenderError("window size must be positive, got " + std::to_string(config.width) + "x" +
                          std::to_string(config.height));
    initVideo();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               config.width, config.height, flags);
    if (!window_) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        throw RenderError("cannot open a window: " + reason);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        throw RenderError("cannot create an OpenGL 3.3 core context: " + reason);
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Vsync is a wish: some drivers (Xvfb) refuse it, which is not an error.
    if (SDL_GL_SetSwapInterval(config.vsync ? 1 : 0) != 0 && config.vsync)
        engine::log::info(std::string("vsync unavailable: ") + SDL_GetError());
}

Window::~Window() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

void Window::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace render
