#include "frontend/screens/LaunchScene.h"

#include "frontend/chatOn.h"
#include "frontend/screens/MenuWidgets.h"
#include "platform/engine/Engine.h"

namespace scenes {

using namespace menu;

void buildLaunchScene(engine::Engine& e) {
    engine::GameObject& canvas = ui::makeCanvas(e, "launchCanvas", 0);
    ui::makePanel(e, "backdrop", canvas, Placement::fill(), kBackdrop);
    label(e, "title", canvas, Placement::at(kCentre, {0, -60}, {1200, 160}), "airstrafe", 120.0f, ui::TextAlign::Center);
    label(e, "loading", canvas, Placement::at(kCentre, {0, 90}, {1200, 60}), "Loading...", 36.0f, ui::TextAlign::Center)
        .color = kMuted;
    e.createObject("chatOn").addComponent<chatOn>();
}

}  // namespace scenes
