// Process-wide service accessors. Each starts as its local stand-in (for
// the game services: a provider with no server, never signed in); set*()
// replaces it (the client session, tests, the chat work) and returns the
// previous one; passing nullptr goes back to the stand-in.
#pragma once

#include "platform/services/ChatClient.h"
#include "platform/services/Device.h"
#include "platform/services/GameServices.h"
#include "platform/services/MainThreadQueue.h"

#include <memory>

namespace services {

GameServices& gameServices();
ChatClient& chat();
Vibration& vibration();
Audio& audio();
Browser& browser();
DisplaySettings& display();

std::unique_ptr<GameServices> setGameServices(std::unique_ptr<GameServices> s);
std::unique_ptr<ChatClient> setChatClient(std::unique_ptr<ChatClient> c);
std::unique_ptr<Vibration> setVibration(std::unique_ptr<Vibration> v);
std::unique_ptr<Audio> setAudio(std::unique_ptr<Audio> a);
std::unique_ptr<Browser> setBrowser(std::unique_ptr<Browser> b);

// The queue the platform's clients deliver their callbacks through.
MainThreadQueue& mainThread();

}  // namespace services
