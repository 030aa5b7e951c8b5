// Dear ImGui on the window: context, the SDL2 and OpenGL3 backends and the
// text font. Used only as a drawing layer (draw lists); game input goes to
// the UI model, not to ImGui widgets.
#pragma once

struct ImFont;

namespace render {

class Window;

class ImGuiLayer {
public:
    explicit ImGuiLayer(Window& window);  // throws RenderError
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    void beginFrame();
    void endFrame();  // draws everything queued since beginFrame

    // The UI text font, rasterised at kFontPixels and scaled per text.
    ImFont* font() const { return font_; }
    static constexpr float kFontPixels = 48.0f;
    // The same face rasterised large (Latin-1 only) for titles, which a
    // scaled-up small font would blur; font() when there is no TrueType face.
    ImFont* titleFont() const { return titleFont_ ? titleFont_ : font_; }
    static constexpr float kTitleFontPixels = 96.0f;

private:
    ImFont* font_ = nullptr;
    ImFont* titleFont_ = nullptr;
};

}  // namespace render
