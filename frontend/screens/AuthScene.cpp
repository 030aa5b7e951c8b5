#include "frontend/screens/AuthScene.h"

#include "frontend/authManager.h"
#include "frontend/screens/MenuWidgets.h"
#include "platform/engine/Engine.h"

namespace scenes {

using namespace menu;

void buildAuthScene(engine::Engine& e) {
    engine::GameObject& canvas = ui::makeCanvas(e, "authCanvas", 0);
    ui::makePanel(e, "backdrop", canvas, Placement::fill(), kBackdrop);
    label(e, "title", canvas, Placement::at(kCentre, {0, -140}, {1200, 160}), "airstrafe", 120.0f, ui::TextAlign::Center);
    label(e, "signingIn", canvas, Placement::at(kCentre, {0, 10}, {1200, 60}), "Signing in...", 40.0f,
          ui::TextAlign::Center)
        .color = kAccent;
    ui::Text& phrase = label(e, "_phrase", canvas, Placement::at(kCentre, {0, 160}, {1500, 80}), "", 40.0f,
                             ui::TextAlign::Center);
    phrase.color = kMuted;
    auto& auth = e.createObject("authManager").addComponent<authManager>();
    auth.phrases.assign(std::begin(kAuthPhrases), std::end(kAuthPhrases));
    auth._phrase = engine::Ref<ui::Text>(&phrase);
}

}  // namespace scenes
