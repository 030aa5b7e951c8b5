// Binds the player screen's controls to the HUD relay's handlers, so that a
// touch in the UI model reaches the controller or the scene manager exactly
// as a direct call would. The screens' own controls also show and hide
// their panels (pause screen, finish screen, cheat notice).
#pragma once

namespace scenes {
struct PlayerHud;
}
class obmanka;

namespace run {

void wireHud(obmanka& relay, const scenes::PlayerHud& hud);

}  // namespace run
