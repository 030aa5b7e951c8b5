// The menu's chat monitor page: the first visit starts watching every
// map's chat channel (menuManager::enableChatBot, one client each), and the
// slider picks which map's window shows (menuManager::activateBotChat),
// again every frame, so the copies' own start-up cannot show all of them.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

class menuManager;
namespace ui {
class Slider;
}

class ChatMonitorPage : public engine::Component {
public:
    engine::Ref<menuManager> menu;
    engine::Ref<ui::Slider> slider;

    void onEnable() override;
    void update() override;
};
