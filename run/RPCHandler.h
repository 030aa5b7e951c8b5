// The broadcast handler on every player object: a host sends its run clock
// and speed to the viewers registered with it. Registering viewers
// ("RPC_Connect" / "RPC_Disconnect") comes with the spectator broadcast; until
// then the viewer list stays empty and the sends below reach nobody.
#pragma once

#include "platform/engine/Component.h"

#include <string>
#include <vector>

class RPCHandler : public engine::Component {
public:
    // Identity numbers and nicknames of the registered viewer objects.
    std::vector<int> viewerIds;
    std::vector<std::string> viewerNames;

    void TimeStart(float time);   // "RPC_TimeStart" to each viewer
    void TimeStop(float time);    // "RPC_TimeStop" to each viewer
    void SyncSpeed(float speed);  // "RPC_SyncSpeed" to each viewer

private:
    void toViewers(const char* call, float value);
};
