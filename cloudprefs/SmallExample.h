// Kept name: see docs/NAMES.md.
// The cloud preference store's demo: when its object starts it reloads the
// cloud copy; once that is ready it logs whether "TestKey1" .. "TestKey10"
// are in it, sets each to the int 2, logs what reads back and saves the
// cloud copy. A connection error is logged as
// "CloudPrefs Connection Error: " + the error text.
#pragma once

#include "platform/engine/Component.h"

#include <string>

class SmallExample : public engine::Component {
public:
    void start() override;
    void onDestroy() override;

    void onUpdateReady();
    void onConnectionError(const std::string& error);

private:
    int readyListener_ = 0;
    int errorListener_ = 0;
};
