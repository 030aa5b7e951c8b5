// Kept name: see docs/NAMES.md.
// The menu's mode handlers. Each sets all six mode flags of Globals in one go
// and then flips the room client's offline switch; map scenes read the flags
// when they start. start() clears the flags, so place the mode manager where
// it starts after the menu has read the previous mode (to reopen its panel).
#pragma once

#include "platform/engine/Component.h"

class modeManager : public engine::Component {
public:
    // Clears the six mode flags; the offline switch stays as it is.
    void start() override;

    void setMode_Offline();            // classic solo
    void setMode_Speedrun();           // speedrun solo
    void setMode_Surf();               // surf solo
    void setMode_MP_Spectator();       // classic host
    void setMode_MP_SpectatorWatch();  // speedrun host
    void setMode_SurfMP();             // surf host
    void setMode_MP_RaceBhop();        // classic race
    void setMode_MP_RaceSpeed();       // speedrun race
    void setMode_MP_RaceSurf();        // surf race

    void setDifficulty(int id);  // map-list tab to reopen
};
