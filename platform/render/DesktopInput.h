// Desktop and touch-screen input for the game: SDL finger events become
// screen touches, the mouse becomes one touch (swipe look works with it) and
// the primary button, keys press the on-screen controls (KeyBindings.h),
// Escape is the back key, a game controller's left stick or A/D give the
// joystick's horizontal axis. Touches on widgets go to the UI model's
// pointer dispatcher.
//
// Mouse steering: in a run with the joystick scheme, a click outside the
// widgets (the click that starts the run) captures the mouse; horizontal
// motion then drives the joystick's axis (MouseSteering.h). Escape (which
// also pauses), a screen over the view (death, pause, finish: anything that
// takes touches at the middle of the screen) or the window losing focus
// releases it, so that screen's buttons can be clicked.
//
// Each frame says which device the player used (input::Device), so the
// game can hide the touch controls from a keyboard, mouse or controller
// player. A ui::KeyCapture that listens takes the next key instead.
#pragma once

#include "platform/input/Input.h"
#include "platform/render/KeyBindings.h"
#include "platform/ui/ScreenPointer.h"

#include <functional>
#include <map>
#include <vector>

union SDL_Event;
struct SDL_Window;
typedef struct _SDL_GameController SDL_GameController;

namespace engine {
class Engine;
}

namespace render {

class DesktopInput : public input::InputSource {
public:
    explicit DesktopInput(engine::Engine& engine, std::vector<KeyBinding> bindings = defaultKeyBindings());
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // Frame step 1, around the SDL event pump: pixels of the drawable.
    void beginFrame(int width, int height);
    void handle(const SDL_Event& event, SDL_Window* window);
    // Hands this frame's touches, axes and keys to the game's input.
    void endPoll();
    // input::InputSource: the frame built from this poll's events.
    void poll(input::InputFrame& frame) override;

    // Where the key bindings come from, asked at every key (the settings
    // page changes them); unset: the ones given at construction.
    void setKeyBindings(std::function<std::vector<KeyBinding>()> lookup) {
        bindingsLookup_ = std::move(lookup);
    }

    // Feed the game's input (off when a bot or script drives it).
    void setFeedsGameInput(bool on) { feedsInput_ = on; }

    // Where the mouse-sensitivity setting comes from; unset:
    // kMouseSensitivityDefault.
    void setMouseSensitivity(std::function<float()> lookup) { mouseSensitivity_ = std::move(lookup); }
    bool mouseCaptured() const { return captured_; }

    // Touch ids handed to the dispatcher for the mouse and for keys; finger
    // ids are SDL's, counted from kFingerTouchBase.
    static constexpr int kMouseTouch = 0;
    static constexpr int kKeyTouchBase = 1000;
    static constexpr int kFingerTouchBase = 2000;

private:
    struct Finger {
        engine::vec2 position{0.0f};  // game pixels, origin bottom left
        engine::vec2 delta{0.0f};     // moved since the last frame
        bool began = false;
        bool released = false;
    };
    void touchEvent(int touchId, float windowX, float windowY, ui::PointerPhase phase);
    void joystickDrag(int touchId, engine::vec2 reference, ui::PointerPhase phase);
    float horizontalAxis() const;
    void pointer(int touchId, float windowX, float windowY, ui::PointerPhase phase);
    void pressKey(const SDL_Event& event, bool down);
    void typeText(const SDL_Event& event);
    bool canCapture(engine::vec2 reference) const;
    bool screenOverView() const;
    bool captureKey(const SDL_Event& event);
    void setCaptured(bool on, SDL_Window* window);

    engine::Engine& engine_;
    ui::ScreenPointer pointer_;
    std::vector<KeyBinding> bindings_;
    std::function<std::vector<KeyBinding>()> bindingsLookup_;
    input::Device device_ = input::Device::None;  // used this poll
    bool deviceGuessed_ = false;                  // the first frame's guess made
    std::map<int, bool> keyTouchDown_;  // binding index -> held
    std::map<int, Finger> fingers_;     // by touch id
    int joystickTouch_ = -1;            // touch holding the on-screen joystick
    float joystickAxis_ = 0.0f;
    bool backDown_ = false;
    bool mouseDown_[3] = {};
    bool feedsInput_ = true;
    bool captured_ = false;
    SDL_Window* capturedWindow_ = nullptr;
    float mouseDx_ = 0.0f;  // captured motion this frame, window units
    std::function<float()> mouseSensitivity_;
    SDL_GameController* controller_ = nullptr;
    int width_ = 1;
    int height_ = 1;
    float windowScale_ = 1.0f;  // drawable pixels per window unit
};

}  // namespace render
