#include "run/raceController.h"

#include "core/Globals.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/ui/Graphic.h"

namespace {
constexpr float kRaceResetDelay = 1.1f;  // seconds before the next waiting phase shows
}

void raceController::start() {
    racebegan = Globals::isRace;
}

void raceController::RaceWinnerSet(const std::string& winnername, const std::string& winnertime, int BP) {
    Globals::raceWName = winnername;
    Globals::raceWTime = winnertime;
    Globals::raceresettime = kRaceResetDelay;
    racebegan = true;
    engine::log::info("race: winner " + winnername + " in " + winnertime + " (" + std::to_string(BP) +
                      " BP)");
}

void raceController::CheaterInform(int inftype) {
    engine::GameObject* notice = raceUIs[kNoticeText].get();
    if (!notice) return;
    notice->setActive(true);
    if (auto* text = notice->getComponent<ui::Text>()) {
        text->text = inftype != 0 ? "Wait for start!" : "Unreal time, try again!";
        text->color.a = 1.0f;
    }
}
