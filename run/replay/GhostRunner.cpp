#include "run/replay/GhostRunner.h"

#include "core/Globals.h"
#include "core/LocalPlayer.h"
#include "platform/engine/Engine.h"
#include "platform/render/Silhouette.h"

#include <algorithm>

namespace run::replay {

namespace {
// The body's centre stands this far above the recorded position (the
// player object's origin is its feet level plus the controller's centre).
constexpr float kCentreHeight = 0.0f;
}

bool trackPointAt(const std::vector<TrackPoint>& track, float clock, TrackPoint& out) {
    if (track.empty()) return false;
    if (clock <= track.front().time) {
        out = track.front();
        return true;
    }
    if (clock >= track.back().time) {
        out = track.back();
        return true;
    }
    // The first point later than the clock. The two end checks above leave the clock strictly
    // inside the track, so next has a point before it and is never end().
    auto next = std::upper_bound(track.begin(), track.end(), clock,
                                 [](float c, const TrackPoint& p) { return c < p.time; });
    const TrackPoint& b = *next;
    const TrackPoint& a = *(next - 1);
    const float f = b.time > a.time ? (clock - a.time) / (b.time - a.time) : 0.0f;
    out.time = clock;
    out.position = a.position + (b.position - a.position) * f;
    float turn = b.yaw - a.yaw;  // the short way round
    // From 350 to 10 degrees the raw turn is -340, which becomes 20; halfway the yaw is 360, not
    // 180.
    if (turn > 180.0f) turn -= 360.0f;
    if (turn < -180.0f) turn += 360.0f;
    out.yaw = a.yaw + turn * f;
    return true;
}

float ghostAlphaAt(float distance) {
    const float t = (distance - kGhostHideDistance) / (kGhostFadeDistance - kGhostHideDistance);
    return kGhostAlpha * std::clamp(t, 0.0f, 1.0f);
}

GhostRunner& GhostRunner::spawn(engine::Engine& e, std::vector<TrackPoint> track) {
    engine::GameObject& o = e.createObject("ghost");
    e.dontDestroyOnLoad(o);
    o.addComponent<render::Silhouette>();
    auto& ghost = o.addComponent<GhostRunner>();
    ghost.track = std::move(track);
    return ghost;
}

void GhostRunner::lateUpdate() {
    auto* shape = gameObject().getComponent<render::Silhouette>();
    TrackPoint p;
    const bool running = engine().find(core::kLocalPlayerName) && Globals::Time > 0.0f && !track.empty() &&
                         Globals::Time <= track.back().time;
    if (!running || !trackPointAt(track, Globals::Time, p)) {
        if (shape) shape->setEnabled(false);
        return;
    }
    const engine::vec3 at = p.position + engine::vec3(0.0f, kCentreHeight, 0.0f);
    gameObject().transform().setPositionAndRotation(
        at, glm::angleAxis(glm::radians(p.yaw), engine::vec3(0.0f, 1.0f, 0.0f)));
    const float alpha = ghostAlphaAt(glm::length(engine().find(core::kLocalPlayerName)->transform().position() - at));
    if (shape) {
        shape->colour.w = alpha;
        shape->setEnabled(alpha > 0.0f);
    }
}

}  // namespace run::replay
