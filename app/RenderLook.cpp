#include "app/RenderLook.h"

#include "core/LocalPlayer.h"
#include "core/RankTiers.h"
#include "run/PlayerResource.h"
#include "run/PlayerRig.h"
#include "run/movement/MovementRules.h"

namespace app {

render::GameLook renderLook() {
    using render::Surface;
    namespace movement = run::movement;
    const std::string player = core::kLocalPlayerName;
    render::GameLook look;
    look.localPlayer = player;
    look.cameras = {
        player + "/" + run::kFirstPersonChild,  // the networked player's camera
        player + "/Main Camera",                // the bare rig's (PlayerRig.h)
        std::string(run::kLocalSpectatorName) + "/SpectatorCamera",  // a viewer's orbit or first-person camera
        "Main Camera",                                               // a scene without a player
    };
    look.tags = {
        {movement::kTagDeadly, {0.85f, 0.16f, 0.12f, 1.0f}, Surface::Hazard, false},
        {movement::kTagFinish, {0.20f, 0.80f, 0.30f, 1.0f}, Surface::Finish, false},
        {movement::kTagTeleport, {0.55f, 0.30f, 0.90f, 1.0f}, Surface::Teleport, false},
        {movement::kTagSurfRamp, {0.95f, 0.60f, 0.15f, 1.0f}, Surface::Surf, false},
        {run::kPlayerTag, {0.25f, 0.45f, 0.85f, 1.0f}, Surface::Plain, true},
    };
    for (int i = 0; i < core::kRankPictureCount; ++i) look.rankPictures.push_back(core::rankPictureName(i));
    return look;
}

void installRenderLook() { render::setGameLook(renderLook()); }

}  // namespace app
