// Vibration on the desktop: rumbles every game controller the window's
// input has open (SDL). With none connected it writes the log line the
// headless stand-in writes.
#pragma once

#include "platform/services/Device.h"

namespace render {

class ControllerRumble : public services::Vibration {
public:
    static constexpr unsigned kRumbleMillis = 400;  // a death's buzz

    void vibrate() override;
    int count = 0;      // vibrations asked for
    int rumbled = 0;    // controllers that took the last one
};

}  // namespace render
