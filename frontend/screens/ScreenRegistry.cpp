#include "frontend/screens/ScreenRegistry.h"

#include "core/MapCatalogue.h"
#include "frontend/screens/AuthScene.h"
#include "frontend/screens/LaunchScene.h"
#include "frontend/screens/MenuScene.h"
#include "platform/engine/Engine.h"

namespace scenes {

void registerScreens(engine::Engine& e) {
    auto& sm = e.scenes();
    sm.registerBuilder(core::kLaunchScene, [](engine::Engine& en) { buildLaunchScene(en); });
    sm.registerBuilder(core::kAuthScene, [](engine::Engine& en) { buildAuthScene(en); });
    sm.registerBuilder(core::kMenuScene, [](engine::Engine& en) { buildMenuScene(en); });
}

}  // namespace scenes
