// The launch scene ("launch", build position 0): the first thing the game
// shows. Its component allows the landscape orientations only and loads the
// sign-in scene on its first frame.
#pragma once

namespace engine {
class Engine;
}

namespace scenes {

void buildLaunchScene(engine::Engine& e);

}  // namespace scenes
