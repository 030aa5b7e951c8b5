#include "frontend/ChatMonitorPage.h"

#include "frontend/menuManager.h"
#include "platform/ui/Slider.h"

void ChatMonitorPage::onEnable() {
    if (menuManager* m = menu.get()) m->enableChatBot();
}

void ChatMonitorPage::update() {
    if (menuManager* m = menu.get())
        if (ui::Slider* s = slider.get()) m->activateBotChat(*s);
}
