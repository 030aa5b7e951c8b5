// The broadcast handler on every player object. On the host's own copy
// outside races it keeps the viewers registered with this host
// ("RPC_Connect" / "RPC_Disconnect"), shows their number and names on the
// host's screen and forwards the host's speed, clock start and stop and the
// viewer list to each of them. Every other copy does nothing.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

class RPCHandler : public engine::Component {
public:
    int playersCount = 0;
    std::vector<std::string> playersList;  // registration order; duplicates possible
    std::vector<int> playersViews;         // identity numbers of the registered viewer objects
    engine::ObjectRef host_View, host_List;

    void awake() override;
    void start() override;

    void TimeStart(float time);   // "RPC_TimeStart" to each viewer
    void TimeStop(float time);    // "RPC_TimeStop" to each viewer
    void SyncSpeed(float speed);  // "RPC_SyncSpeed" to each viewer
    void PListSync();             // "RPC_PListSync" to each viewer

    // The handlers of "RPC_Connect" and "RPC_Disconnect".
    void connect(const std::string& nick, int id);
    void disconnect(const std::string& nick, int id);

private:
    bool active() const;
    void rebuildDisplay();
    void toViewers(const char* call, float value, bool reliable);
    bool clockRunning_ = false;   // as the viewers were last told
    double lastStartSent_ = -1.0;  // unscaled time of the last clock sample
};
