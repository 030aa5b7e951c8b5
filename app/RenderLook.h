// The game's look table for the renderer (platform/render/GameLook.h): the
// local player's object and cameras, the contact tags' colours and the rank
// pictures. Every program that opens a window installs it before the first
// frame.
#pragma once

#include "platform/render/GameLook.h"

namespace app {

render::GameLook renderLook();
// render::setGameLook(renderLook()).
void installRenderLook();

}  // namespace app
