// Puts its object's owner on the race roster while the object lives: on
// every player object (a racer) and every viewer object (a viewer), the
// local one and every peer's copy alike. The roster is kept in every kind
// of room; only races show it.
#pragma once

#include "platform/engine/Component.h"

#include <string>

class RaceRosterEntry : public engine::Component {
public:
    bool viewer = false;

    void start() override;
    void onDestroy() override;

private:
    std::string listed_;  // the nickname entered, empty until then
};
