// The viewer's controller on "FPSControllerSpectator". The owner's copy
// picks a host to watch, registers with that host's broadcast handler
// ("RPC_Connect" / "RPC_Disconnect"), shows the host's speed, run clock and
// viewer list from the host's calls, and places the view camera in the
// host's first-person camera (isFpv) or leaves it to the orbit camera.
// Every copy puts its owner on the race roster (RaceRosterEntry).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

#include <string>
#include <vector>

class SpectatorCamera;

class BHopSpectator : public engine::Component {
public:
    std::string spectatenick;  // kept spelling
    engine::ObjectRef sp_Camera, sp_Audio;
    engine::Ref<SpectatorCamera> spectator_Camera;
    std::vector<engine::ObjectRef> tr_playas;  // kept spelling
    engine::ObjectRef target, target_cam;
    bool isFpv = false;
    bool timeGo = false;
    float secondsCount = 0.0f;
    engine::ObjectRef secondsText, speedText, host_View, host_List;

    float lastSpeed = 0.0f;  // the last speed the host sent

    void start() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

    void nextTarget();
    void changeView() { isFpv = !isFpv; }
    void sendExit();

    bool isLocalViewer() const;
    bool heardHost() const { return heard_; }
    bool targetPresent() const { return static_cast<bool>(target); }
    std::string targetNickname() const;

private:
    static constexpr float kHostLookEvery = 0.5f;  // seconds between looks for a first host
    void sendTo(const char* call);
    void showTarget();
    engine::ObjectRef targetText_;  // "viewCanvas/targetText": whom we watch, and how
    float waitedForHost_ = 0.0f;
    void registerHandlers();
    bool heard_ = false;
    std::string targetNick_;
};
