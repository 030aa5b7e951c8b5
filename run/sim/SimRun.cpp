#include "run/sim/SimRun.h"

#include "core/Globals.h"
#include "core/PrefDefaults.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "run/BHopController.h"
#include "run/PlayerRig.h"
#include "run/tpHandler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace run::sim {

namespace {

using nlohmann::json;

// Collects the tags the player touched during one frame.
struct HitTags : engine::Component {
    // A set, so a tag touched several times in a frame is listed once, and in sorted order. runSim
    // empties it before each frame, which is why lasting contacts are collected as well as new
    // ones.
    std::set<std::string> tags;
    void onControllerColliderHit(const engine::ControllerHit& h) override {
        if (h.other) tags.insert(h.other->tag());
    }
    void onCollisionEnter(const engine::Collision& c) override {
        if (c.other) tags.insert(c.other->tag());
    }
    void onCollisionStay(const engine::Collision& c) override {
        if (c.other) tags.insert(c.other->tag());
    }
};

// The menu's first-run settings, then the script's prefs, then its explicit
// control fields.
void seedPrefs(const SimScript& s) {
    prefs::installStore(prefs::PreferenceStore::open(""));
    auto& st = prefs::store();
    core::seedPrefDefaults(st, core::kSeedSim);  // a fresh store: every row is written
    for (const auto& [key, value] : s.prefs) {
        if (auto* i = std::get_if<int>(&value)) {
            // A whole number under a float key is still that float.
            if (key == core::keys::kSensitivity || key == core::keys::kFieldOfView || key == core::keys::kCameraTilt)
                st.setFloat(key, static_cast<float>(*i));
            else
                st.setInt(key, *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            st.setFloat(key, *f);
        } else {
            st.setString(key, std::get<std::string>(value));
        }
    }
    st.setInt(core::keys::kUseButtons, s.scheme == "buttons" ? 1 : 0);
    st.setInt(core::keys::kUseJoystick, s.scheme == "joystick" ? 1 : 0);
    if (s.swipe) st.setInt(core::keys::kUseSwipe, *s.swipe ? 1 : 0);
    if (s.gyro) st.setInt(core::keys::kUseGyro, *s.gyro ? 1 : 0);
}

void build(engine::Engine& e, const SimScript& s) {
    int n = 0;
    for (const SimCollider& c : s.colliders) {
        // Names count up from collider_0 in script order, and a destination takes its box's name
        // plus "_dest".
        engine::GameObject& o = e.createObject("collider_" + std::to_string(n++));
        o.setTag(c.tag);
        o.transform().setPositionAndRotation(c.center, engine::fromEuler(c.rotation));
        o.addComponent<physics::BoxCollider>().setSize(c.size);
        if (c.destPosition) {
            // The destination is an object of its own because tpHandler is given a pointer to an
            // object, not a position.
            engine::GameObject& dest = e.createObject(o.name() + "_dest");
            dest.transform().setPositionAndRotation(*c.destPosition, engine::fromEuler(0.0f, c.destYaw, 0.0f));
            o.addComponent<tpHandler>().dest_point = &dest;
        }
    }
}

void apply(const SimEvent& ev, BHopController& b, input::ScriptedInput& in) {
    switch (ev.kind) {
        case SimEvent::Kind::Press:
            // A press is passed on as a count of touches, the button touched last and the strafe
            // itself. Each Press needs its Release, or the touch count and the strafe stay on.
            b.AddTouch();
            b.lastTouch(ev.button);
            // The script parser yields 1 for left and 2 for right; whatever is not kLeftButton is
            // taken as right.
            if (ev.button == controls::kLeftButton) b.leftStrafeOn(); else b.rightStrafeOn();
            break;
        case SimEvent::Kind::Release:
            b.DropTouch();
            if (ev.button == controls::kLeftButton) b.leftStrafeOff(); else b.rightStrafeOff();
            break;
        case SimEvent::Kind::Axis: in.setAxis("Horizontal", ev.axis); break;
        case SimEvent::Kind::Jump:
            if (ev.jump) b.joystickJump(); else b.joystickNotJump();
            break;
        case SimEvent::Kind::Touch: in.setTouch(ev.touch); break;
        case SimEvent::Kind::Attitude: in.setAttitude(ev.attitude); break;
    }
}

json vec(const engine::vec3& v) { return json::array({v.x, v.y, v.z}); }

// Restores the process-wide state the run changed.
struct ModeScope {
    // Clears Dead and Finish as well, so a run does not begin with the outcome of the one before.
    ModeScope(bool speedrun, bool surf) {
        Globals::isSpeedrun = speedrun;
        Globals::isSurfMode = surf;
        Globals::Dead = Globals::Finish = false;
        input::get().reset();
    }
    // Sets the flags to false instead of putting back the values found at the start.
    ~ModeScope() {
        Globals::isSpeedrun = Globals::isSurfMode = false;
        Globals::Dead = Globals::Finish = false;
        input::get().reset();
    }
};

}  // namespace

void runSim(const SimScript& s, const SimOptions& options, std::ostream& out) {
    // Surf turns on both flags: it is not "classic", so it counts as a speedrun too. Being
    // declared first, this object is destroyed last, after the engine and the input source are
    // gone.
    ModeScope modes(s.mode != "classic", s.mode == "surf");
    // Comes before the engine and the player exist, so whatever they read from the store is
    // already in place.
    seedPrefs(s);

    engine::Engine e;
    e.time().setFixedDeltaTime(s.fixedDt);
    physics::PhysicsWorld world(e);
    input::ScriptedInput in;
    in.setScreen(s.screenWidth, s.screenHeight);
    input::InputPoller poller(e, in);
    build(e, s);

    PlayerRigOptions rig;
    rig.position = s.startPosition;
    rig.yawDegrees = s.startYaw;
    BHopController& b = buildPlayer(e, rig);
    HitTags& hits = b.gameObject().addComponent<HitTags>();
    e.runFrame(0.0);  // starts every component
    // The run set-up's part for movement and controls; the run starts at frame 0.
    b.isSpeedrun = Globals::isSpeedrun;
    b.setupControls();
    // Falls back to the controller's own default when the script gives no start speed; a given 0
    // is kept as 0.
    b.speed = s.startSpeed.value_or(b.defSpeed);
    hits.tags.clear();

    // A step of 0 would divide by zero in the frame test below, so anything under 1 prints every
    // frame.
    const int every = std::max(1, options.every);
    std::size_t next = 0;
    double t = 0.0;
    float maxSpeed = b.speed, distance = 0.0f;
    int jumps = 0;
    // Starting values are taken after the starting frame, so movement during it is not counted as
    // distance or as a jump.
    engine::vec3 last = b.gameObject().transform().position();
    float lastVy = b.velocity.y;
    // Events go in before the frame they name. The loop looks only at the next one, so the list
    // must be sorted by frame: an event for a frame already past would hold back all those behind
    // it.
    for (int f = 0; f < s.frames; ++f) {
        while (next < s.input.size() && s.input[next].frame == f) apply(s.input[next++], b, in);
        hits.tags.clear();
        e.runFrame(s.dt);
        // Game time, not frame time: with a time scale of 0 it stands still while frames go on.
        // The scale is the one in force after the frame.
        t += s.dt * e.time().timeScale();

        engine::Transform& tr = b.gameObject().transform();
        const engine::vec3 p = tr.position();
        // Length of the path in straight steps from frame to frame, height included; a change of
        // position by teleport counts too.
        distance += glm::length(p - last);
        last = p;
        maxSpeed = std::max(maxSpeed, b.speed);
        // Jumps are read from vertical speed, as a rise of more than 1 within one frame: -0.5 to
        // 6.0 counts, -0.5 to 0.2 does not.
        if (b.velocity.y > lastVy + 1.0f) ++jumps;
        lastVy = b.velocity.y;
        const auto* cc = b.gameObject().getComponent<physics::CharacterController>();

        // With 10 frames and a step of 4, frames 0, 4, 8 and 9 are printed.
        if (options.frames && (f % every == 0 || f == s.frames - 1)) {
            json line = {{"frame", f},
                         {"t", t},
                         {"pos", vec(p)},
                         {"yaw", engine::yawOf(tr.rotation())},
                         {"speed", b.speed},
                         {"vy", b.velocity.y},
                         {"grounded", cc && cc->isGrounded()},
                         {"surfing", b.issurfing},
                         {"flying", b.flying},
                         {"bonus", b.bonusSpeed},
                         {"gravity", b.gravity},
                         {"pitch", b.baseAngle},
                         {"rotQ", b.rotQ},
                         {"touches", b.touches},
                         {"hits", json(std::vector<std::string>(hits.tags.begin(), hits.tags.end()))}};
            out << line.dump() << '\n';
        }
    }
    if (options.summary) {
        // Dead and Finish have to be read here, because the ModeScope clears them when the
        // function returns.
        json sum = {{"summary", true},
                    {"frames", s.frames},
                    {"t", t},
                    {"pos", vec(last)},
                    {"distance", distance},
                    {"speed", b.speed},
                    {"max_speed", maxSpeed},
                    {"jumps", jumps},
                    {"dead", Globals::Dead},
                    {"finished", Globals::Finish}};
        out << sum.dump() << '\n';
    }
    out.flush();
}

}  // namespace run::sim
