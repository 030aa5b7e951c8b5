#include "app/headless/OnlineActs.h"

#include "core/Globals.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/rooms/NetworkIdentity.h"
#include "run/BHopController.h"
#include "run/BHopSpectator.h"
#include "run/PlayerResource.h"
#include "run/PlayerRig.h"
#include "run/gameManager.h"
#include "run/hud/obmanka.h"
#include "run/hud/obmanka2.h"

#include <cmath>
#include <cstdio>

namespace headless {

namespace {

constexpr float kSlashDistance = 1.2f;  // behind the target, inside the slash's 2-unit reach

// Another player's copy owned by `nick`, if it is in the scene.
engine::GameObject* playerOf(engine::Engine& e, const std::string& nick) {
    // Skipping locally owned objects keeps the bot from picking itself when both players share a
    // nickname.
    for (engine::GameObject* p : e.findAllWithTag(run::kPlayerTag)) {
        const auto* id = p->getComponent<rooms::NetworkIdentity>();
        if (id && !id->isOwnedLocally() && id->ownerNickname() == nick) return p;
    }
    return nullptr;
}

}  // namespace

bool OnlineActs::afterFrame(engine::Engine& e, double t) {
    const Phase before = phase_;
    if (o_.switchAtCheckpoint > 0) switchRoles(e, t);
    if (!o_.slashNick.empty()) slash(e, t);
    // True for the single call in which the return completes. Done is never left, so the caller
    // starts its driver over once.
    return before == Phase::Returning && phase_ == Phase::Done;
}

void OnlineActs::switchRoles(engine::Engine& e, double t) {
    engine::GameObject* player = e.find(run::kLocalPlayerName);
    switch (phase_) {
        case Phase::Playing: {
            // The change-mode control of the player screen, once the checkpoint is reached.
            if (!player || Globals::lastRespawn < o_.switchAtCheckpoint) return;
            auto* relay = e.findObjectOfType<obmanka>();
            if (!relay) return;
            // Noted before changeMode is called, so the entry holds the checkpoint and clock as
            // they stood at the switch.
            switches_.push_back({"viewer", t, Globals::lastRespawn, Globals::lastTime});
            engine::log::info("play: checkpoint " + std::to_string(Globals::lastRespawn) + " reached; watching");
            relay->changeMode();
            phase_ = Phase::Leaving;
            return;
        }
        case Phase::Leaving:
            // The viewing time counts from the frame the spectator object is found, not from the
            // request.
            if (e.find(run::kLocalSpectatorName)) {
                watchingSince_ = t;
                phase_ = Phase::Watching;
            }
            return;
        case Phase::Watching: {
            if (t - watchingSince_ < o_.watchSeconds) return;
            auto* relay = e.findObjectOfType<obmanka2>();
            if (!relay) return;
            switches_.push_back({"host", t, Globals::lastRespawn, Globals::lastTime});
            engine::log::info("play: back to playing");
            relay->changeMode();
            phase_ = Phase::Returning;
            return;
        }
        case Phase::Returning: {
            // The new scene manager has placed the new player once it found it.
            auto* manager = e.findObjectOfType<gameManager>();
            // Finding the player is not enough: until isSet is true, the position read below might
            // not be the resumed one.
            if (!player || !manager || !manager->isSet) return;
            const engine::vec3 p = player->transform().position();
            resumed_ = RunSummary::Resumed{Globals::Time, p.x, p.y, p.z};
            char line[160];
            std::snprintf(line, sizeof line, "play: resumed at (%.1f, %.1f, %.1f) with the clock at %.2f s",
                          static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                          static_cast<double>(Globals::Time));
            engine::log::info(line);
            phase_ = Phase::Done;
            return;
        }
        case Phase::Done: return;
    }
}

void OnlineActs::slash(engine::Engine& e, double t) {
    if (slashesSent_ >= o_.slashes || t < nextSlash_) return;
    engine::GameObject* self = e.find(run::kLocalPlayerName);
    engine::GameObject* target = playerOf(e, o_.slashNick);
    if (!self || !target) return;
    if (nextSlash_ < 0.0) {
        nextSlash_ = t + 1.0;  // its copy has had a second to take its place
        return;
    }
    engine::Transform& own = self->transform();
    if (!stepped_) {
        // Step up behind it along its own heading, facing it, as a player
        // chasing it would: a running target stays in front of the blade.
        engine::vec3 ahead = target->transform().forward();
        ahead.y = 0.0f;
        ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : engine::vec3(0.0f, 0.0f, 1.0f);
        own.setPosition(target->transform().position() - ahead * kSlashDistance);
        own.setRotation(glm::angleAxis(std::atan2(ahead.x, ahead.z), engine::vec3(0.0f, 1.0f, 0.0f)));
        stepped_ = true;
        return;
    }
    if (auto* relay = e.findObjectOfType<obmanka>()) relay->Slash();
    ++slashesSent_;
    engine::log::info("play: slashed at " + o_.slashNick);
    stepped_ = false;
    nextSlash_ = t + 1.0;
}

}  // namespace headless
