#include "platform/render/DesktopInput.h"

#include "platform/engine/Engine.h"
#include "platform/render/GameLook.h"
#include "platform/render/MouseSteering.h"
#include "platform/ui/InputField.h"
#include "platform/ui/KeyCapture.h"
#include "platform/ui/Rect.h"

#include <SDL.h>

#include <algorithm>

namespace render {

namespace {
const char* const kHorizontalAxis = "Horizontal";
const char* const kJoystickControl = "joystick";  // the map screen's on-screen stick
// Raw stick values inside this band read as centred (worn sticks drift).
constexpr int kStickDeadZone = 8000;

// Removes whole UTF-8 characters, so the text never ends in half of one. For the bytes C3 A9, A9
// is a continuation byte (A9 & C0 is 80) and the loop goes on; C3 is a first byte and stops it.
// Empty text stays empty.
void dropLastCharacter(std::string& text) {
    while (!text.empty()) {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80) break;  // stop after the first byte of a UTF-8 character
    }
}
}  // namespace

DesktopInput::DesktopInput(engine::Engine& engine, std::vector<KeyBinding> bindings)
    : engine_(engine), pointer_(engine), bindings_(std::move(bindings)) {}

DesktopInput::~DesktopInput() {
    setCaptured(false, capturedWindow_);
    pointer_.cancelAll();
    if (controller_) SDL_GameControllerClose(controller_);
}

void DesktopInput::beginFrame(int width, int height) {
    width_ = width > 0 ? width : 1;
    height_ = height > 0 ? height : 1;
    // A touch reported as ended last frame is gone; one that began and ended
    // within one frame still reports its end now.
    std::erase_if(fingers_, [](const auto& f) { return f.second.released && !f.second.began; });
    for (auto& [id, finger] : fingers_) {
        finger.began = false;
        finger.delta = {0.0f, 0.0f};
    }
    backDown_ = false;
    for (bool& b : mouseDown_) b = false;
    mouseDx_ = 0.0f;
    device_ = input::Device::None;
    // A machine without a touch screen plays by keyboard and mouse from the
    // first frame: no touch prompt, no touch buttons before the first key.
    if (!deviceGuessed_) {
        deviceGuessed_ = true;
        if (SDL_GetNumTouchDevices() == 0) device_ = input::Device::KeyboardMouse;
    }
    // Back in the menu (or the player gone), or a screen with buttons over
    // the view: the mouse is the player's again.
    if (captured_ && (!localPlayer(engine_) || screenOverView())) setCaptured(false, capturedWindow_);
}

// The run's screens over the view (death, pause, finish) take touches all
// over, the middle of the screen too; the run itself leaves it free.
bool DesktopInput::screenOverView() const {
    return pointer_.dispatcher().topmostAt(ui::kReferenceSize * 0.5f) != nullptr;
}

bool DesktopInput::canCapture(engine::vec2 reference) const {
    return localPlayer(engine_) && engine_.find(kJoystickControl) && joystickTouch_ < 0 &&
           !pointer_.dispatcher().topmostAt(reference) && !screenOverView();
}

// Callers may pass capturedWindow_ itself: the argument is a copy, so it still names the window
// after the field is cleared. Repeating the current state does nothing.
void DesktopInput::setCaptured(bool on, SDL_Window* window) {
    if (on == captured_) return;
    captured_ = on;
    capturedWindow_ = on ? window : nullptr;
    mouseDx_ = 0.0f;
    // Relative mode hides the cursor and reports motion past the window's
    // edge; where the display refuses it, grabbing the pointer still keeps
    // it in the window.
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0 && window)
        SDL_SetWindowGrab(window, on ? SDL_TRUE : SDL_FALSE);
}

// Call after the frame's last event. With feeding off only the game goes without; widgets already
// got their presses while the events were handled.
void DesktopInput::endPoll() {
    if (feedsInput_) input::get().pollFrom(*this);
}

void DesktopInput::poll(input::InputFrame& frame) {
    frame.screenWidth = width_;
    frame.screenHeight = height_;
    for (const auto& [id, finger] : fingers_) {
        input::Touch t;
        t.fingerId = id;
        t.position = finger.position;
        t.deltaPosition = finger.delta;
        t.phase = finger.began                                         ? input::TouchPhase::Began
                  : finger.released                                    ? input::TouchPhase::Ended
                  : (finger.delta.x != 0.0f || finger.delta.y != 0.0f) ? input::TouchPhase::Moved
                                                                       : input::TouchPhase::Stationary;
        frame.touches.push_back(t);
    }
    frame.backKeyDown = backDown_;
    for (int i = 0; i < 3; ++i) frame.mouseButtonDown[i] = mouseDown_[i];
    frame.axes[kHorizontalAxis] = horizontalAxis();
    frame.device = device_;
}

float DesktopInput::horizontalAxis() const {
    if (joystickTouch_ >= 0) return joystickAxis_;
    if (captured_ && mouseDx_ != 0.0f)
        return mouseSteerAxis(mouseDx_, engine_.time().unscaledDeltaTime(),
                              mouseSensitivity_ ? mouseSensitivity_() : kMouseSensitivityDefault);
    if (controller_) {
        const int raw = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
        if (raw > kStickDeadZone || raw < -kStickDeadZone)
            return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
    }
    if (ui::focusedField(engine_)) return 0.0f;  // typing is not steering
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    return (keys[SDL_SCANCODE_D] ? 1.0f : 0.0f) - (keys[SDL_SCANCODE_A] ? 1.0f : 0.0f);
}

void DesktopInput::touchEvent(int touchId, float windowX, float windowY, ui::PointerPhase phase) {
    // Game touches are in drawable pixels with y growing upward.
    const engine::vec2 pixels{windowX * windowScale_, static_cast<float>(height_) - windowY * windowScale_};
    if (phase == ui::PointerPhase::Down) {
        fingers_[touchId] = Finger{pixels, {0.0f, 0.0f}, true, false};
    } else if (auto it = fingers_.find(touchId); it != fingers_.end()) {
        it->second.delta += pixels - it->second.position;
        it->second.position = pixels;
        if (phase == ui::PointerPhase::Up || phase == ui::PointerPhase::Cancel) it->second.released = true;
    }
    const engine::vec2 reference = pointer_.scaler().toReference({windowX, windowY});
    joystickDrag(touchId, reference, phase);
    pointer(touchId, windowX, windowY, phase);
}

// The on-screen joystick: a touch that starts on it steers by its distance
// from the stick's centre, full deflection at the stick's edge.
void DesktopInput::joystickDrag(int touchId, engine::vec2 reference, ui::PointerPhase phase) {
    // Only a touch that begins on the stick can claim it, and only while no other holds it. The
    // claiming press carries on below and sets the axis at once.
    if (phase == ui::PointerPhase::Down && joystickTouch_ < 0) {
        engine::GameObject* stick = engine_.find(kJoystickControl);
        if (!stick || !ui::screenRectOf(*stick).contains(reference)) return;
        joystickTouch_ = touchId;
    }
    if (touchId != joystickTouch_) return;
    if (phase == ui::PointerPhase::Up || phase == ui::PointerPhase::Cancel) {
        joystickTouch_ = -1;
        joystickAxis_ = 0.0f;
        return;
    }
    // Unlike the claim, this lookup accepts an inactive stick, so a drag keeps steering if the
    // control is switched off meanwhile.
    engine::GameObject* stick = engine_.findIncludingInactive(kJoystickControl);
    if (!stick) return;
    const ui::Rect r = ui::screenRectOf(*stick);
    const float half = r.width * 0.5f;
    // For a stick 200 wide centred at x 300, a touch at 350 gives 0.5 and one at 450 is clamped to
    // 1. A zero width gives 0 instead of a division by zero.
    joystickAxis_ = half > 0.0f ? std::clamp((reference.x - r.center().x) / half, -1.0f, 1.0f) : 0.0f;
}

void DesktopInput::pointer(int touchId, float windowX, float windowY, ui::PointerPhase phase) {
    pointer_.touch(touchId, {windowX, windowY}, phase);
}

void DesktopInput::pressKey(const SDL_Event& event, bool down) {
    if (bindingsLookup_) bindings_ = bindingsLookup_();
    for (std::size_t i = 0; i < bindings_.size(); ++i) {
        if (bindings_[i].key != event.key.keysym.scancode) continue;
        const int id = kKeyTouchBase + static_cast<int>(i);
        bool& held = keyTouchDown_[id];
        if (held == down) continue;
        held = down;
        if (down)
            pointer_.pressControl(id, bindings_[i].control);
        else
            pointer_.releaseControl(id);
    }
}

// A rebinding button waiting for a key takes it; Escape gives up.
bool DesktopInput::captureKey(const SDL_Event& event) {
    for (ui::KeyCapture* capture : engine_.findObjectsOfType<ui::KeyCapture>()) {
        if (!capture->listening()) continue;
        if (event.type != SDL_KEYDOWN || event.key.repeat) return true;
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
            capture->cancel();
        else
            capture->takeKey(SDL_GetScancodeName(event.key.keysym.scancode));
        return true;
    }
    return false;
}

void DesktopInput::typeText(const SDL_Event& event) {
    ui::InputField* field = ui::focusedField(engine_);
    if (!field) return;
    if (event.type == SDL_TEXTINPUT) {
        field->setText(field->text() + event.text.text);
    } else if (event.key.keysym.sym == SDLK_BACKSPACE) {
        std::string text = field->text();
        dropLastCharacter(text);
        field->setText(text);
    } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
        field->endEdit();
    }
}

void DesktopInput::handle(const SDL_Event& event, SDL_Window* window) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    pointer_.setWindowSize(static_cast<float>(ww), static_cast<float>(wh));
    windowScale_ = ww > 0 ? static_cast<float>(width_) / static_cast<float>(ww) : 1.0f;

    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL mirrors touches as mouse events; the finger events count.
            if (event.button.which == SDL_TOUCH_MOUSEID) break;
            device_ = input::Device::KeyboardMouse;
            if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button <= 3)
                mouseDown_[event.button.button == SDL_BUTTON_LEFT    ? 0
                           : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                     : 2] = true;
            if (event.button.button != SDL_BUTTON_LEFT) break;
            if (event.type == SDL_MOUSEBUTTONDOWN && !captured_ &&
                canCapture(pointer_.scaler().toReference(
                    {static_cast<float>(event.button.x), static_cast<float>(event.button.y)})))
                setCaptured(true, window);  // the click still goes on as the touch that starts the run
            touchEvent(kMouseTouch, static_cast<float>(event.button.x), static_cast<float>(event.button.y),
                       event.type == SDL_MOUSEBUTTONDOWN ? ui::PointerPhase::Down : ui::PointerPhase::Up);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            if (captured_) {
                mouseDx_ += static_cast<float>(event.motion.xrel);
                break;  // a captured mouse steers; it does not drag
            }
            if (!(event.motion.state & SDL_BUTTON_LMASK)) break;
            touchEvent(kMouseTouch, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y),
                       ui::PointerPhase::Move);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            device_ = input::Device::Touch;
            const ui::PointerPhase phase = event.type == SDL_FINGERDOWN ? ui::PointerPhase::Down
                                           : event.type == SDL_FINGERUP ? ui::PointerPhase::Up
                                                                        : ui::PointerPhase::Move;
            touchEvent(kFingerTouchBase + static_cast<int>(event.tfinger.fingerId),
                       event.tfinger.x * static_cast<float>(ww), event.tfinger.y * static_cast<float>(wh),
                       phase);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.type == SDL_KEYDOWN) device_ = input::Device::KeyboardMouse;
            if (captureKey(event)) break;
            if (ui::focusedField(engine_)) {
                if (event.type == SDL_KEYDOWN) typeText(event);
                break;
            }
            if (event.key.repeat) break;
            // Escape frees a captured mouse and goes on as the back key (in a run: pause).
            if (captured_ && event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE)
                setCaptured(false, window);
            if (event.type == SDL_KEYDOWN && (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                                              event.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
                backDown_ = true;
            pressKey(event, event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            typeText(event);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            device_ = input::Device::Controller;
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.value > kStickDeadZone || event.caxis.value < -kStickDeadZone)
                device_ = input::Device::Controller;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (!controller_) controller_ = SDL_GameControllerOpen(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (controller_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == event.cdevice.which) {
                SDL_GameControllerClose(controller_);
                controller_ = nullptr;
            }
            break;
        case SDL_WINDOWEVENT:
            // Fingers and keys held while the window lost focus never report
            // their release.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                setCaptured(false, window);
                for (auto& [id, finger] : fingers_) finger.released = true;
                joystickTouch_ = -1;
                joystickAxis_ = 0.0f;
                pointer_.cancelAll();
                keyTouchDown_.clear();
            }
            break;
        default:
            break;
    }
}

}  // namespace render
