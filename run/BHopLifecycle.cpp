// The run lifecycle of BHopController: wake, set-up, start gate, clock, HUD
// texts, death with the automatic restart, finish with records and reward,
// and the world-record line.
#include "run/BHopController.h"

#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefKeys.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/rooms/NetworkIdentity.h"
#include "platform/rooms/RoomClient.h"
#include "platform/services/ChatPanel.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "remote/ExcelParser.h"
#include "run/PlayerAppearance.h"
#include "run/Presentation.h"
#include "run/RPCHandler.h"
#include "run/RunRules.h"
#include "run/LandingSound.h"
#include "run/RunTexts.h"
#include "run/hud/obmanka.h"
#include "run/raceController.h"
#include "run/controls/ControlRules.h"
#include "run/replay/FreshAttempt.h"

#include <charconv>
#include <cmath>

namespace {

constexpr char kRewardKey[] = "Bunny Points";
constexpr int kPrimaryMouseButton = 0;
constexpr int kRaceRewardFactor = 2;  // a race win pays twice the map's reward
// Intended: at the paused time scale this short scaled wait is about
// 0.02 s of real time, so the restart follows the death at once.
constexpr double kAutoRestartWait = 2e-9;

void setText(engine::ObjectRef& object, const std::string& text) {
    if (auto* o = object.get())
        if (auto* t = o->getComponent<ui::Text>()) t->text = text;
}
std::string textOf(const engine::ObjectRef& object) {
    if (auto* o = object.get())
        if (auto* t = o->getComponent<ui::Text>()) return t->text;
    return {};
}
void show(engine::ObjectRef& object, bool on) {
    if (auto* o = object.get()) o->setActive(on);
}
bool shown(const engine::ObjectRef& object) {
    const auto* o = object.get();
    return o && o->activeSelf();
}
bool storedOn(const char* key) {
    return prefs::store().getInt(key) == 1;
}

// A whole number as the configuration writes it; nullopt for anything else.
std::optional<int> wholeNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r')) --last;
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || end != last) return std::nullopt;
    return value;
}

}  // namespace

std::string BHopController::secondsTextOf(float seconds) {
    return run::secondsText(seconds);
}

remote::ConfigLookup* BHopController::configLookup() const {
    if (configBound_) return configReader_.get();
    return excelpars;
}

// --- Wake and set-up ------------------------------------------------------------

void BHopController::wake() {
    engine().time().setTimeScale(engine::kPausedTimeScale);
    if (auto* canvas = engine().findIncludingInactive("CanvasChat");
        canvas && storedOn(core::keys::kEnableChat))
        chatManager = canvas->getComponent<services::ChatPanel>();
}

void BHopController::showOwnerName() {
    auto* identity = gameObject().getComponent<rooms::NetworkIdentity>();
    if (!identity || !nameLabel) return;
    if (auto* text = nameLabel->getComponent<ui::Text>(); text && text->text.empty())
        text->text = identity->ownerNickname();
}

void BHopController::SStart() {
    engine::Engine& e = engine();
    isSpeedrun = Globals::isSpeedrun;
    controller_ = gameObject().getComponent<physics::CharacterController>();
    body_ = gameObject().getComponent<physics::Rigidbody>();
    secondsText = e.findIncludingInactive("SecondsText");
    speedText = e.findIncludingInactive("SpeedText");
    RPC_Handler = gameObject().getComponent<RPCHandler>();

    if (isLocal) {
        if (auto* hit = e.findIncludingInactive("gameCanvas/hitSplash")) {
            hit_splash = hit;
            hit->setActive(false);
        }
        const std::string& scene = e.scenes().active().name;
        mapIdentificator = Globals::isSpeedrun ? core::set_MapIDSpeed(scene) : core::set_MapID(scene);
        configReader_ = e.findObjectOfType<remote::ExcelParser>(true);
        configBound_ = true;
        excelpars = configReader_.get();
        Globals::Dead = false;
        setupControls();
        if (auto* appearance = gameObject().getComponent<PlayerAppearance>()) appearance->showOwnHands();
        show(countFPS, storedOn(core::keys::kShowFPS));
        show(speedText, storedOn(core::keys::kEnableSpeed));
        isVibro = storedOn(core::keys::kEnableVibro);
        isStarted = false;
        show(startText, true);
        startWorldRecordLine();
    }
    speed = defSpeed;
    animOff();
    resetGyro();
    setUp_ = true;
    setUpFrame_ = engine().time().frameCount();
    if (lifecycleActive()) run::replay::markHandOver();
}

void BHopController::beginFreshAttempt(bool started) {
    if (issurfing || flying) SurfEnable(false);
    if (auto* b = body_.get(); b && Globals::isSurfMode) b->setVelocity(engine::vec3(0.0f));
    run::MovementState& m = *this;
    m.speed = m.defSpeed;
    m.velocity = engine::vec3(0.0f);
    m.issurfing = m.flying = false;
    m.surfspeed = m.syrfstartspeed = 0.0f;
    m.lastpoint = engine::vec3(0.0f);
    m.toucheReset = false;
    m.isTeleport = false;
    m.tpPos = engine::vec3(0.0f);
    m.tpRot = engine::quat(1.0f, 0.0f, 0.0f, 0.0f);
    m.hackTimer = 0.0f;
    m.lastChSpeed = 0.0f;
    rotQ = 1.0f;
    if (auto* cc = controller_.get()) cc->forgetContacts();
    wasGrounded_ = true;
    turnActive_ = false;
    setCameraRotation(run::controls::cameraPitch(baseAngle));
    isStarted = started;
    show(startText, !started);
    engine().time().setTimeScale(started ? 1.0 : engine::kPausedTimeScale);
    engine().time().restartFixedSteps();
}

// --- Start gate, clock, HUD texts --------------------------------------------

void BHopController::startGate() {
    resetGyro();
    const input::Input& in = input::get();
    // Desktop builds also start on the primary mouse button.
    if (in.touchCount() == 0 && !in.getMouseButtonDown(kPrimaryMouseButton)) return;
    isStarted = true;
    show(startText, false);
    engine().time().setTimeScale(1.0);
    if (Globals::isMP_SpectatorHost && RPC_Handler) RPC_Handler->TimeStart(Globals::Time);
}

void BHopController::holdAtStart() {
    if (!lifecycleActive()) return;
    isStarted = false;
    show(startText, true);
    engine().time().setTimeScale(engine::kPausedTimeScale);
}

void BHopController::runClock(float dt) {
    // The set-up frame's time was measured before the wake paused it: a
    // whole frame that must not count towards the run.
    if (engine().time().frameCount() == setUpFrame_) return;
    raceController* r = Globals::isRace ? race() : nullptr;
    if (replayedRaceClock) {
        Globals::Time = *replayedRaceClock;
        replayedRaceClock.reset();
    } else if (r)
        Globals::Time = r->racingtimemain;
    else
        Globals::Time += dt;  // intended: creeps at the paused scale, negligibly
}

void BHopController::hudTexts() {
    if (!secondsText) return;
    // A race's finish declares the time this text reads: in a race it is
    // kept whether shown or not.
    if (!run::presentationOff || Globals::isRace) setText(secondsText, run::secondsText(Globals::Time));
    if (!run::presentationOff) {
        setText(speedText, run::speedText(speed));
        if (engine::GameObject* o = speedText.get())
            if (auto* t = o->getComponent<ui::Text>())
                t->color = speedTrend_.update(speed, engine().time().fixedDeltaTime());
    }
    if (RPC_Handler) RPC_Handler->SyncSpeed(speed);
}

// Run sounds come from the local player of a map scene only: the bare
// movement rig (sim, bots' predictions) stays silent.
void BHopController::playSound(const char* clip) {
    if (isLocal && lifecycleActive()) services::audio().play(clip, gameObject().name());
}

const char* BHopController::landingClip() {
    if (!landingClip_) {
        const auto* theme = engine().findObjectOfType<render::WorldTheme>(true);
        landingClip_ = run::landingClip(theme ? theme->theme : render::Theme::Concrete);
    }
    return landingClip_;
}

void BHopController::animOn() {
    // A grounded frame after the finish or a death must not set the viewers'
    // clock running again past the time the host's run stopped at.
    if (RPC_Handler && !Globals::Finish && !Globals::Dead) RPC_Handler->TimeStart(Globals::Time);
}

void BHopController::animOff() {
    if (RPC_Handler) RPC_Handler->TimeStop(Globals::Time);
}

raceController* BHopController::race() const {
    return engine().findObjectOfType<raceController>(true);
}

// --- Death ---------------------------------------------------------------------

void BHopController::Dead() {
    Globals::Dead = true;
    if (!lifecycleActive()) return;  // the bare movement rig only raises the flag
    if (isVibro) services::vibration().vibrate();
    playSound(services::clips::kDeath);
    resetGyro();
    engine().time().setTimeScale(engine::kPausedTimeScale);
    if (Globals::isMP_SpectatorHost && RPC_Handler) RPC_Handler->TimeStop(Globals::Time);
    speed = defSpeed;
    animOff();
    show(deadScreen, true);
    if (shown(pauseScreen))
        show(pauseScreen, false);  // dying over the pause menu closes it, the chat stays shut
    else if (chatManager)
        chatManager->open();
    if (Globals::AutoR) startRoutine(automaticRestart());
}

engine::Routine BHopController::automaticRestart() {
    co_await engine::WaitSeconds{kAutoRestartWait};
    // The dead screen's respawn button: the scene binds it to the respawn.
    if (auto* o = respButton.get())
        if (auto* b = o->getComponent<ui::Button>()) b->click();
}

// --- Finish --------------------------------------------------------------------

int BHopController::configColumn() const {
    const int position = engine().scenes().active().buildIndex;
    // -1 for a scene outside the build list: no column of its own.
    return Globals::isSpeedrun ? core::speedrunColumn(position) : core::classicColumn(position);
}

std::optional<int> BHopController::configNumber(const char* key) const {
    remote::ConfigLookup* config = configLookup();
    const int column = configColumn();
    if (!config || column < 0) return std::nullopt;
    return wholeNumber(config->GetValueByKey(key, column));
}

std::optional<int> BHopController::minimumTime() const {
    return configNumber(run::kMinTimeKey);
}
std::optional<int> BHopController::reward() const {
    return configNumber(kRewardKey);
}

void BHopController::finishRecords(bool valid) {
    const std::string& scene = engine().scenes().active().name;
    const std::string key =
        Globals::isSpeedrun ? core::keys::speedRecordKey(scene) : core::keys::classicRecordKey(scene);
    prefs::PreferenceStore& store = prefs::store();
    if (valid) {
        if (store.getFloat(key) > Globals::Time) store.setFloat(key, run::roundedRecord(Globals::Time));
        // Intended: the first record on a map beats the stored 0 this way.
        if (store.getFloat(key) == 0.0f) store.setFloat(key, run::roundedRecord(Globals::Time));
    }
    const float best = store.getFloat(key);
    setText(besttimeUI,
            best > 0.0f ? "Your best: " + run::floatText(best) + " s" : std::string("Your best: none yet"));
}

void BHopController::Finish() {
    Globals::Finish = true;
    if (!lifecycleActive()) return;  // the bare movement rig only raises the flag
    const bool inRace = Globals::isRace;
    if (!inRace) show(finishScreen, true);
    playSound(services::clips::kFinish);

    const std::optional<int> minTime = minimumTime();
    const std::optional<int> bp = reward();
    if (!minTime || !bp)
        engine::log::info("run: no \"Min time\" / \"Bunny Points\" number for \"" +
                          engine().scenes().active().name +
                          "\"; the finish counts with a minimum of 0 and pays 0 BP");
    const int rewardBP = bp.value_or(0);
    const bool valid = run::finishCounts(Globals::Time, minTime);

    if (valid && chatManager && !inRace) chatManager->open();
    if (!inRace) finishRecords(valid);

    raceController* r = inRace ? race() : nullptr;
    if (valid && !inRace)
        prefs::store().setInt(core::keys::kRank, prefs::store().getInt(core::keys::kRank) + 1);
    // The phase is read before a win is declared: the win itself opens the
    // next waiting phase, and must not read as a finish made while waiting.
    if (inRace && r) {
        if (r->racebegan)
            r->CheaterInform(1);
        else if (!valid)
            r->CheaterInform(0);
        else
            r->RaceWinnerSet(textOf(nameLabel).empty() ? rooms::client().nickName() : textOf(nameLabel),
                             textOf(secondsText), kRaceRewardFactor * rewardBP);
    }

    if (!inRace) {
        // The time of the finish itself (what the record and the board get);
        // the HUD clock's text is a step older and may read a little less.
        setText(yourtimeUI, "Your time: " + secondsTextOf(Globals::Time));
        if (valid) {
            setText(rewardUI, "You earned: " + std::to_string(rewardBP) + " BP");
            Globals::receivePoints(rewardBP);
            // The downloadable maps have no boards: nothing to report to.
            // Once the board has the run, the world-record line reads it again:
            // this run may be the record now.
            if (!mapIdentificator.empty())
                services::gameServices().reportScore(
                    mapIdentificator, run::scoreMillis(Globals::Time),
                    [self = engine::Ref<BHopController>(this)](bool reported) {
                        if (reported && self) self->startWorldRecordLine();
                    });
        } else {
            setText(rewardUI, "You earned: 0 BP");
            obmanka* relay = hudRelay ? hudRelay.get() : engine().findObjectOfType<obmanka>(true);
            if (relay) relay->cheatInforming();
        }
        engine().time().setTimeScale(engine::kPausedTimeScale);
        if (Globals::isMP_SpectatorHost && RPC_Handler) RPC_Handler->TimeStop(Globals::Time);
    }

    prefs::store().save();
    if (!inRace) {
        speed = defSpeed;
        animOff();
    }
}

// --- Records screen and world-record line --------------------------------------

void BHopController::openRecords() {
    if (isLocal) services::gameServices().showLeaderboard(mapIdentificator);
}

void BHopController::startWorldRecordLine() {
    services::GameServices& gs = services::gameServices();
    if (!gs.isSignedIn() || mapIdentificator.empty()) {  // no boards on the downloadable maps
        setText(wrUI, run::kNoWorldRecord);
        return;
    }
    engine::ObjectRef line = wrUI;
    gs.loadTopScore(mapIdentificator, [line](std::optional<std::int64_t> score) mutable {
        setText(line, score ? run::worldRecordText(*score) : std::string(run::kNoWorldRecord));
    });
}
