/*
 * Sets up Dear ImGui on an SDL2 window and brackets the drawing of a frame. The constructor
 * creates the context, loads the fonts, then starts the SDL2 and OpenGL3 backends, and the
 * destructor undoes this in reverse. Between beginFrame and endFrame, callers queue draw commands
 * in the ImGui context, which endFrame turns into OpenGL calls.
 */
#include "platform/render/ImGuiLayer.h"

#include "platform/engine/Log.h"
#include "platform/render/RenderError.h"
#include "platform/render/Window.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <filesystem>

namespace render {

namespace {
// A scalable sans font for the HUD; ImGui's built-in bitmap font is the
// fallback (small, but readable) on systems without it.
const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
}  // namespace

ImGuiLayer::ImGuiLayer(Window& window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    // Inclusive first-last pairs ended by a zero. Static because the font atlas keeps the pointer
    // and reads it later, when the glyphs are built.
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0400, 0x04FF, 0};  // Latin-1 and Cyrillic
    for (const char* path : kFontCandidates) {
        if (std::filesystem::exists(path)) {
            font_ = io.Fonts->AddFontFromFileTTF(path, kFontPixels, nullptr, ranges);
            // A file that exists but does not load gives null, and the next candidate is tried.
            if (!font_) continue;
            static const ImWchar latin[] = {0x0020, 0x00FF, 0};
            titleFont_ = io.Fonts->AddFontFromFileTTF(path, kTitleFontPixels, nullptr, latin);
            break;
        }
    }
    if (!font_) {
        engine::log::warn("render: no TrueType font found, using the built-in font");
        font_ = io.Fonts->AddFontDefault();
    }
    // A constructor that throws gets no destructor call, so each failure path undoes by hand what
    // was already started.
    if (!ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext())) {
        ImGui::DestroyContext();
        throw RenderError("cannot start the ImGui SDL backend");
    }
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        throw RenderError("cannot start the ImGui OpenGL backend");
    }
}

ImGuiLayer::~ImGuiLayer() {
    // The backends keep their state in the ImGui context, so the context has to go last.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void ImGuiLayer::beginFrame() {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void ImGuiLayer::endFrame() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace render
