/*
 * Asks each open controller to buzz and counts those that accept; when none does, it logs a line
 * instead.
 */
#include "platform/render/ControllerRumble.h"

#include "platform/engine/Log.h"

#include <SDL.h>

namespace render {

void ControllerRumble::vibrate() {
    ++count;
    rumbled = 0;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            // Only pads the input already opened (DesktopInput owns them).
            SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
            // SDL returns 0 on success, so a pad that cannot rumble stays uncounted.
            if (c && SDL_GameControllerRumble(c, 0xFFFF, 0xC000, kRumbleMillis) == 0) ++rumbled;
        }
    }
    if (rumbled == 0) engine::log::info("device: vibrate (no controller with rumble connected)");
}

}  // namespace render
