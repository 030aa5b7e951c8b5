// Kept name: see docs/NAMES.md.
// The viewer HUD relay on "ViewerHUD": binds the viewer screen's controls
// to the viewer controller and the scene manager, hands its race display
// elements to the race controller once the local viewer exists, and
// performs the viewer-to-host role switch. The loss of the connection is
// handled by the player HUD relay, present in every role.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <array>
#include <vector>

namespace scenes {
struct ViewerHud;
}
class BHopSpectator;
class gameManager;

class obmanka2 : public engine::Component {
public:
    engine::Ref<BHopSpectator> bhop_spectator;
    bool isSet = false;
    engine::Ref<gameManager> gm_Manager;
    engine::ObjectRef chMode_btn;
    std::array<engine::ObjectRef, 5> raseUIs;  // kept spelling
    std::vector<engine::ObjectRef> deactivateobjs;  // shown only in spectator rooms

    void start() override;
    void update() override;

    void PauseOn();
    void PauseOff();
    void gameRestart();  // no respawn point, run time 0
    void gameExit();
    void nextTarget();
    void changeView();
    void sendExit();
    void changeMode();  // viewer -> host
};

namespace run {
// Binds the viewer screen's restart, menu, change-mode, next-target and
// change-view controls.
void wireViewerHud(obmanka2& relay, const scenes::ViewerHud& hud);
}
