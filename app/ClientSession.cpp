#include "app/ClientSession.h"

#include "analytics/AnalyticsQueue.h"
#include "analytics/ServerAnalyticsSdk.h"
#include "run/RunComponents.h"
#include "core/Globals.h"
#include "core/MapCatalogue.h"
#include "core/PrefDefaults.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "frontend/LeaderboardScreen.h"
#include "core/modeManager.h"
#include "frontend/bundles/BundleScenes.h"
#include "frontend/bundles/MapsUpdater.h"
#include "frontend/screens/ScreenRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PumpUntil.h"
#include "platform/http/HttpClient.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/StoreLocation.h"
#include "platform/rooms/OnlineChatClient.h"
#include "platform/rooms/OnlineRoomClient.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/Services.h"
#include "remote/ClientSecrets.h"
#include "remote/ExcelParser.h"
#include "app/LocalBackend.h"
#include "scenes/MapNames.h"
#include "scenes/SceneRegistry.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace app {

// Members in construction order; destroyed in reverse, so the input and the
// web client let go of the engine before it goes, and the backend stops last.
struct ClientSession::Parts {
    LocalBackend backend;
    std::optional<engine::Engine> engine;
    std::optional<http::Client> http;
    std::optional<physics::PhysicsWorld> physics;
    input::ScriptedInput scripted;
    std::function<void()> beforeInput;
    int pollerId = 0;  // the scripted input's poller; 0: none
    std::unique_ptr<services::GameServices> previousServices;
    bool servicesInstalled = false;
    bool open = false;
};

namespace {

// The control and HUD settings the menu seeds on a first launch; without
// them a map started straight from the build reads sensitivity 0 and cannot
// turn, and shows neither the speed text nor the hands.
void seedFirstLaunchSettings() {
    using namespace core::keys;
    prefs::PreferenceStore& s = prefs::store();
    core::seedPrefDefaults(s, core::kSeedSession);
    if (s.getInt(kUseButtons) != 1 && s.getInt(kUseJoystick) != 1) {
        s.setInt(kUseButtons, 1);
        s.setInt(kUseJoystick, 0);
    }
    s.save();
}

// The menu's reader: downloads the configuration and stores the copy that
// map scenes read. Frames run until the download has ended or time runs out.
void downloadConfiguration(engine::Engine& e, double timeoutSeconds) {
    engine::GameObject& holder = e.createObject("ExcelParser_menu");
    auto& reader = holder.addComponent<remote::ExcelParser>();
    reader.mapparser = false;
    engine::pumpUntil(e, [&reader] { return reader.downloadEnded; }, timeoutSeconds);
    if (!reader.readstate)
        engine::log::warn("play: no configuration downloaded in time; the map reads the stored copy");
    e.destroy(holder);
    e.runFrame(0.0);
}

// The game-services provider of this client: the settings' server (the
// built-in one when none is configured) and the device credential kept
// beside the preference store, so every store of one data folder is one
// account.
// Without a store: no credential, which public reads do not need.
services::OnlineGameServicesOptions gameServicesOptions(const std::string* storePath) {
    services::OnlineGameServicesOptions options;
    options.baseUrl = core::settings().services.gameServicesUrl;
    if (!options.baseUrl.empty() && options.baseUrl.back() != '/') options.baseUrl += '/';
    if (storePath) {
        const std::string store = storePath->empty() ? prefs::defaultStorePath() : *storePath;
        options.credentialDir = std::filesystem::absolute(store).parent_path();
    }
    return options;
}

std::unique_ptr<services::GameServices> makeGameServices(const std::string& storePath) {
    return std::make_unique<services::OnlineGameServices>(gameServicesOptions(&storePath));
}

// The sign-in scene's share: "useGPGS" seeded 1, and a sign-in when it is 1.
// Frames run until the answer or the time limit; failure is not an error.
void signIn(engine::Engine& e, double timeoutSeconds) {
    prefs::PreferenceStore& s = prefs::store();
    if (core::seedPrefDefaults(s, core::kSeedSignIn)) s.save();
    if (s.getInt(core::keys::kUseGPGS) != 1) return;
    bool answered = false;
    services::gameServices().authenticate([&answered](bool ok) {
        answered = true;
        if (ok) Globals::nickname = services::gameServices().userName();
    });
    if (!engine::pumpUntil(e, [&answered] { return answered; }, timeoutSeconds))
        engine::log::warn("play: no sign-in answer in time; playing signed out");
}

}  // namespace

ClientSession::ClientSession(SessionOptions options) : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

ClientSession::~ClientSession() { close(); }

bool ClientSession::open(std::string& error) {
    if (parts_->open) return true;
    prefs::installProgramStore(options_.storePath);
    seedFirstLaunchSettings();
    Globals::loadSaved();

    if (options_.offline) {
        core::settings().services = core::ServiceAddresses{};
    } else {
        if (!parts_->backend.ensure(error, options_.dataDir)) {
            error = "cannot start the built-in backend: " + error;
            return false;
        }
        // The built-in server has written its secrets by now; the client reads its copy.
        remote::loadClientSecrets(options_.dataDir);
    }
    parts_->engine.emplace();
    engine::Engine& e = *parts_->engine;
    parts_->http.emplace(e);
    // Analytics reports go to the configured (or built-in) server; the
    // sending side of the queue travels with every scene.
    analytics::setSdk(std::make_unique<analytics::ServerAnalyticsSdk>(e, core::settings().services.analyticsUrl));
    engine::GameObject& analyticsSender = e.createObject("AnalyticsQueue");
    analyticsSender.addComponent<analytics::AnalyticsQueue>();
    e.dontDestroyOnLoad(analyticsSender);
    parts_->physics.emplace(e);
    if (options_.scriptedInput) {
        input::get().reset();
        Parts* parts = parts_.get();
        parts_->pollerId = e.addPoller([parts] {
            if (parts->beforeInput) parts->beforeInput();
            input::get().pollFrom(parts->scripted);
        });
    }
    // The room and chat clients speak to the configured (or built-in) room service.
    const auto& services = core::settings().services;
    rooms::setClient(std::make_unique<rooms::OnlineRoomClient>(
        rooms::OnlineSettings{.host = services.roomHost, .port = services.roomPort}));
    services::setChatClient(std::make_unique<rooms::OnlineChatClient>(services.roomHost, services.roomPort,
                                                                      [] { return Globals::nickname; }));
    services::setChatClientFactory([host = services.roomHost, port = services.roomPort] {
        return std::make_unique<rooms::OnlineChatClient>(host, port, [] { return Globals::nickname; });
    });
    scenes::registerScreens(e);
    scenes::registerMapScenes(e, options_.mapsDir);
    frontend::registerBundleScenes(e);
    run::registerRunComponents(e);
    e.scenes().setBuildList(core::sceneBuildList());
    Globals::haveInternet = true;
    parts_->previousServices = services::setGameServices(makeGameServices(options_.storePath));
    parts_->servicesInstalled = true;
    ensureLeaderboardScreen(e);  // where the provider shows boards
    if (options_.signInTimeoutSeconds > 0) signIn(e, options_.signInTimeoutSeconds);
    if (options_.downloadConfig) downloadConfiguration(e, options_.configTimeoutSeconds);
    parts_->open = true;
    return true;
}

bool ClientSession::loadMap(const std::string& scene, PlayMode mode, std::string& error) {
    if (!parts_->open) {
        error = "the session is not open";
        return false;
    }
    engine::Engine& e = *parts_->engine;
    if (!scenes::isMapName(scene) || !e.scenes().canBuild(scene)) {
        error = "unknown map \"" + scene + "\" (airstrafe maps lists them)";
        return false;
    }
    // modeManager clears the flags when it starts, as in the menu, so the
    // handler runs after that.
    engine::GameObject& holder = e.createObject("modeManager");
    auto& modes = holder.addComponent<modeManager>();
    e.runFrame(0.0);
    switch (mode) {
        case PlayMode::Classic: modes.setMode_Offline(); break;
        case PlayMode::Speedrun: modes.setMode_Speedrun(); break;
        case PlayMode::Surf: modes.setMode_Surf(); break;
    }
    Globals::Dead = Globals::Finish = false;
    if (core::isDownloadablePosition(core::buildPositionOf(scene))) return loadBundleMap(scene, error);
    if (!e.scenes().load(scene)) {
        error = "cannot load map \"" + scene + "\"";
        return false;
    }
    return true;
}

bool ClientSession::loadBundleMap(const std::string& scene, std::string& error) {
    // The menu's road: the broker fetches the bundle (or holds it), then
    // the scene loads. Frames run until it has, as the menu would.
    engine::Engine& e = *parts_->engine;
    frontend::MapsUpdater& broker = frontend::ensureBundleBroker(e);
    auto* found = broker.gameObject().getComponent<frontend::BundleMapStarter>();
    auto& starter = found ? *found : broker.gameObject().addComponent<frontend::BundleMapStarter>();
    starter.UpdateCurMap("maps/" + scene);
    // Frames of no time: the wait for the download adds nothing to the clocks the run starts from.
    engine::pumpUntil(e, [&] { return e.scenes().active().name == scene || starter.failed; },
                      options_.bundleTimeoutSeconds, {.frameSeconds = 0.0, .pause = std::chrono::milliseconds(1)});
    if (starter.failed) {
        error = "cannot download map \"" + scene + "\": " + starter.error;
        return false;
    }
    if (e.scenes().active().name != scene) {
        error = "the download of map \"" + scene + "\" took too long";
        return false;
    }
    return true;
}

engine::Engine& ClientSession::engine() { return *parts_->engine; }
input::ScriptedInput& ClientSession::input() { return parts_->scripted; }
void ClientSession::setBeforeInput(std::function<void()> hook) { parts_->beforeInput = std::move(hook); }

bool ClientSession::saveProgress(std::string& error) {
    prefs::PreferenceStore& s = prefs::store();
    if (s.save() && !s.hasUnsavedChanges()) return true;
    error = "progress could not be saved to " + s.path() + ": " +
            (s.lastSaveError().empty() ? std::string("unknown error") : s.lastSaveError());
    return false;
}

void ClientSession::close() {
    if (!parts_) return;
    if (parts_->open) prefs::store().save();
    parts_->open = false;
    if (parts_->pollerId != 0 && parts_->engine) parts_->engine->removePoller(parts_->pollerId);
    parts_->pollerId = 0;
    parts_->beforeInput = nullptr;
    // Scores and other reports still on their way get a moment to arrive.
    // Their answers are handled on the main-thread queue (a proven score
    // asks again for its verdict from there), so it runs here too: with the
    // built-in backend the server, and the proof it runs, stop with us.
    if (parts_->http) {
        services::MainThreadQueue& queue = services::mainThread();
        const auto start = std::chrono::steady_clock::now();
        auto waiting = [&] { return parts_->http->inFlight() > 0 || queue.pending() > 0; };
        engine::pumpUntil([&] {
            parts_->http->poll();
            queue.flush();
        }, [&] { return !waiting(); }, 5.0);
        if (waiting())
            engine::log::warn("session: closing with " + std::to_string(parts_->http->inFlight()) +
                              " requests still unanswered; what they carried may not have arrived");
        closeWaitSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (parts_->servicesInstalled) services::setGameServices(std::move(parts_->previousServices));
    parts_->servicesInstalled = false;
    rooms::setClient(nullptr);
    services::setChatClient(nullptr);
    services::setChatClientFactory(nullptr);
    parts_->physics.reset();
    analytics::setSdk(nullptr);
    parts_->http.reset();
    parts_->engine.reset();
    parts_->backend.stop();
    input::get().reset();
}

// Construction order; destroyed in reverse, so the provider and the web
// client let go of the engine before it goes, and the backend stops last.
struct ServicesSession::Parts {
    app::LocalBackend backend;
    std::optional<engine::Engine> engine;
    std::optional<http::Client> http;
    std::optional<services::OnlineGameServices> gameServices;
    std::string gameServicesUrl;
};

ServicesSession::ServicesSession(ServicesOptions options)
    : options_(std::move(options)), parts_(std::make_unique<Parts>()) {}

ServicesSession::~ServicesSession() {
    // Answers still queued would reach callbacks whose command has returned.
    if (parts_->engine) services::mainThread().clear();
}

bool ServicesSession::open(std::string& error) {
    if (options_.account) prefs::installProgramStore(options_.storePath.empty() ? prefs::defaultStorePath()
                                                                                : options_.storePath);
    if (options_.builtInBackend && !parts_->backend.ensure(error)) {
        error = "cannot start the built-in server: " + error;
        return false;
    }
    switch (options_.parts) {
        case ServiceParts::Backend: break;
        case ServiceParts::Web: parts_->http.emplace(); break;
        case ServiceParts::GameServices: {
            parts_->engine.emplace();
            parts_->http.emplace(*parts_->engine);
            services::OnlineGameServicesOptions provider =
                gameServicesOptions(options_.account ? &options_.storePath : nullptr);
            parts_->gameServicesUrl = provider.baseUrl;
            parts_->gameServices.emplace(std::move(provider));
            break;
        }
    }
    return true;
}

bool ServicesSession::signIn(double seconds, std::string& error) {
    // Shared with the callback, which a late answer may still call.
    struct Answer {
        bool given = false, ok = false;
    };
    auto answer = std::make_shared<Answer>();
    gameServices().authenticate([answer](bool ok) { *answer = {true, ok}; });
    if (!engine::pumpUntil(engine(), [&answer] { return answer->given; }, seconds)) {
        error = "no sign-in answer from " + parts_->gameServicesUrl;
        return false;
    }
    if (!answer->ok) {
        error = "cannot sign in at " + parts_->gameServicesUrl;
        return false;
    }
    return true;
}

engine::Engine& ServicesSession::engine() { return *parts_->engine; }
http::Client& ServicesSession::http() { return *parts_->http; }
services::OnlineGameServices& ServicesSession::gameServices() { return *parts_->gameServices; }
const std::string& ServicesSession::gameServicesUrl() const { return parts_->gameServicesUrl; }

}  // namespace app
