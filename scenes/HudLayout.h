// The player screen, the viewer screen, the scene texts and the chat canvas
// of a map scene, laid out in the 1920 x 1080 reference resolution for a
// landscape phone or a desktop window: strafe buttons in the bottom
// corners under the thumbs, pause/restart top-left, modal screens centred.
#pragma once

#include "scenes/MapScene.h"

namespace engine {
class Engine;
}

namespace scenes {

void buildPlayerScreen(engine::Engine& e, MapScene& scene);
void buildViewerScreen(engine::Engine& e, MapScene& scene);
// "SecondsText" and "SpeedText" on a canvas of their own, and the viewer
// screen's two texts of the same names (after buildViewerScreen).
void buildSceneTexts(engine::Engine& e, MapScene& scene);
// Reuses a "CanvasChat" carried over from the menu; makes one otherwise.
void ensureChatCanvas(engine::Engine& e, MapScene& scene);

}  // namespace scenes
