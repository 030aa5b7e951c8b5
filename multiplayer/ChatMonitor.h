// The menu's chat monitor: a watcher of every map's chat channel. menuManager
// binds its two handlers to these functions:
//
//     void menuManager::enableChatBot() {
//         chatbotctas = multiplayer::enableChatBot(engine(), transform(), map_names, map_chatids);
//     }
//     void menuManager::activateBotChat(ui::Slider& s) { multiplayer::activateBotChat(s, chatbotctas, map_names); }
//
// Each copy gets a chat client of its own (services::makeChatClient), so
// all channels are watched at once; only the chosen map's window shows.
#pragma once

#include "platform/engine/Ref.h"

#include <string>
#include <vector>

namespace engine {
class Engine;
class GameObject;
class Transform;
}
namespace ui {
class Slider;
}

namespace multiplayer {

// Builds one copy of the menu's chat window (as makeChatWindow builds it)
// per map, at the menu object's place, each enabled on map_names[k] with
// map_chatids[k] and opened. With a parent, the copies are placed in it
// (the monitor page's area) so their windows show there.
std::vector<engine::ObjectRef> enableChatBot(engine::Engine& e, const engine::Transform& at,
                                             const std::vector<std::string>& map_names,
                                             const std::vector<std::string>& map_chatids,
                                             engine::GameObject* parent = nullptr);
// The slider picks a map: its first text child names it, and only that
// map's window (each copy's first child) is shown.
void activateBotChat(ui::Slider& slider, const std::vector<engine::ObjectRef>& chatbotctas,
                     const std::vector<std::string>& map_names);

// A chat window object: a ChatPanel with "chatWindow/chatText" and
// "chatWindow/chatInput" (the in-map and the menu chat use the same one).
engine::GameObject& makeChatWindow(engine::Engine& e, const std::string& name, engine::GameObject* parent);

}  // namespace multiplayer
