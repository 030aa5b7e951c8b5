#include "app/headless/OnlineObserver.h"

#include "app/headless/TouchControls.h"
#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/rooms/RoomClient.h"
#include "platform/ui/Graphic.h"
#include "run/BHopSpectator.h"

#include <thread>

namespace headless {

namespace {

std::string textOf(const engine::ObjectRef& o) {
    const engine::GameObject* g = o.get();
    const auto* t = g ? g->getComponent<ui::Text>() : nullptr;
    return t ? t->text : std::string();
}

}  // namespace

OnlineObserver::OnlineObserver(const OnlineOptions& role, OnlineActOptions acts, double frameSeconds,
                               double afterRaceSeconds)
    : role_(role.role),
      actOptions_(acts),
      acts_(std::move(acts)),
      frameSeconds_(frameSeconds),
      afterRaceSeconds_(afterRaceSeconds),
      talliedBefore_(raceController::tally),
      wallStart_(std::chrono::steady_clock::now()) {}

void OnlineObserver::beforeFrame(long long frame) {
    // Keep pace with the server's clock.
    const std::chrono::duration<double> due(static_cast<double>(frame) * frameSeconds_);
    std::this_thread::sleep_until(wallStart_ + due);
    if (const rooms::RoomInfo* room = rooms::client().currentRoom()) roomName_ = room->name;
}

OnlineObserver::AfterFrame OnlineObserver::afterFrame(engine::Engine& e, TouchControls& touch, double t) {
    AfterFrame after;
    after.newPlayer = acts_.afterFrame(e, t);
    if (auto* viewer = e.findObjectOfType<BHopSpectator>(); viewer && viewer->isLocalViewer()) {
        // The viewer screen's controls, pressed where a finger would.
        if (actOptions_.nextTargetEvery > 0.0 && viewer->targetPresent() && t >= nextTargetAt_) {
            if (nextTargetAt_ >= 0.0 && touch.tap("viewNextButton")) ++nextPresses_;
            nextTargetAt_ = t + actOptions_.nextTargetEvery;
        }
        if (actOptions_.changeView && !viewChanged_ && viewer->targetPresent())
            viewChanged_ = touch.tap("viewChangeViewButton");
        if (viewer->targetPresent() && viewer->targetNickname() != lastTarget_)
            targets_.push_back(viewer->targetNickname());
        lastTarget_ = viewer->targetPresent() ? viewer->targetNickname() : std::string();
        if (viewer->heardHost())
            watched_ = RunSummary::Watched{viewer->targetNickname(), viewer->lastSpeed, viewer->secondsCount,
                                           textOf(viewer->speedText), textOf(viewer->secondsText), viewer->isFpv};
        if (watched_ && !viewer->targetPresent()) {  // the host has gone
            after.stop = AfterFrame::Stop::Now;
            return after;
        }
    }
    if (role_ == OnlineRole::Race && raceOverAt_ < 0.0 && raceController::tally.races > talliedBefore_.races)
        raceOverAt_ = t;
    if (raceOverAt_ >= 0.0 && t - raceOverAt_ >= afterRaceSeconds_) after.stop = AfterFrame::Stop::CountingThisFrame;
    return after;
}

void OnlineObserver::addTo(RunSummary& out) const {
    out.online = true;
    out.room = roomName_;
    out.role = onlineRoleName(role_);
    out.nickname = rooms::client().nickName().empty() ? Globals::nickname : rooms::client().nickName();
    if (role_ == OnlineRole::Race) {
        const raceController::Tally& now = raceController::tally;
        RunSummary::RaceTally race;
        race.races = now.races - talliedBefore_.races;
        race.won = now.won - talliedBefore_.won;
        race.bpWon = now.bpWon - talliedBefore_.bpWon;
        if (race.races > 0) race.winner = now.winner;
        out.race = race;
    }
    out.watched = watched_;
    out.switches = acts_.switches();
    out.resumed = acts_.resumed();
    out.slashes = acts_.slashesSent();
    out.nextPresses = nextPresses_;
    out.targets = targets_;
}

}  // namespace headless
