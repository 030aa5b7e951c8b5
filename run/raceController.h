// The race controller on the scene's "RaceController" object: the race clock
// the player controller copies during a race, the waiting-phase flag, and
// the two calls a finishing racer makes. The countdown, the roster, the
// "RaceFinish" announcement and the winner's payment come with the race
// work; this keeps the state the run reads and shows the racer's notices.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <array>
#include <string>

class raceController : public engine::Component {
public:
    static constexpr int kNoticeText = 1;  // raceUIs element of the racer's notices

    float racingtimemain = 0.0f;               // the race clock, seconds
    bool racebegan = false;                    // true in the waiting phase
    std::array<engine::ObjectRef, 5> raceUIs;  // handed over by the HUD relays

    void start() override;

    // A winner: remembered for the next waiting phase, which begins now.
    void RaceWinnerSet(const std::string& winnername, const std::string& winnertime, int BP);
    // The local racer's finish does not count: 1 "Wait for start!", 0 "Unreal time, try again!".
    void CheaterInform(int inftype);
};
