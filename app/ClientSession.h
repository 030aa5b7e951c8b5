// Everything a played map needs around it, set up once and torn down in
// reverse, shared by headless and windowed play: the engine, the program's
// preference store, the settings with the built-in backend when no server is
// configured, the web client, the physics world, scripted input, the scene
// builders and the run's game components, and the build list.
//
// Starting a map straight from the build skips the sign-in scene and the
// menu, so open() does their share of the road: it installs the game-services
// provider and signs in with the data folder's device credential; it seeds the control and HUD settings the menu
// seeds on a first launch (only keys that are missing), loads Globals from the store
// and downloads the remote configuration into the stored copy the map
// scene's reader uses. loadMap() then calls the mode handler the menu's
// button would and loads the scene.
//
//     app::ClientSession session({.storePath = path});
//     std::string error;
//     if (!session.open(error) || !session.loadMap("bhop_first", app::PlayMode::Classic, error)) ...
//
// Commands that only talk to the services (a board, a replay, the lobby,
// the configuration) open a ServicesSession instead: the same server and
// account, without a map, scenes or anything installed for game code.
#pragma once

#include "app/PlayMode.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Engine;
}
namespace input {
class ScriptedInput;
}
namespace http {
class Client;
}
namespace services {
class OnlineGameServices;
}

namespace app {

struct SessionOptions {
    std::string storePath;  // empty: --store default ($AIRSTRAFE_PREFS, the data folder)
    std::string dataDir;    // built-in backend's data; empty: the user's data folder
    std::string mapsDir;    // empty: scenes::defaultMapsDir()
    // How long open() waits for the configuration download, wall seconds.
    // On timeout the map reads whatever copy is stored.
    double configTimeoutSeconds = 5.0;
    bool downloadConfig = true;
    // How long loadMap() waits for a downloadable map's bundle, wall seconds.
    double bundleTimeoutSeconds = 120.0;
    // Off for a window, whose own input source feeds the game.
    bool scriptedInput = true;
    // Signs in to the game services as the sign-in scene would (when
    // "useGPGS" is 1), waiting at most this long; 0: open() does not sign in
    // (the sign-in scene will).
    double signInTimeoutSeconds = 10.0;
    // No built-in backend and no service addresses: nothing the session does
    // reaches the network (a server's replay verifier runs this way).
    bool offline = false;
};

class ClientSession {
public:
    explicit ClientSession(SessionOptions options = {});
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // False with `error` set when the store or the backend cannot start.
    bool open(std::string& error);
    // Sets the mode through the menu's handler and loads the map scene (at
    // the end of the next frame). A downloadable map's bundle is fetched (or
    // read from the download cache) first, and its scene is loaded when this
    // returns. False for a name that is not a map or a failed download.
    bool loadMap(const std::string& scene, PlayMode mode, std::string& error);

    engine::Engine& engine();
    input::ScriptedInput& input();  // what bots and scripts write touches into
    // With scripted input: runs at frame step 1 just before the scripted
    // input is read, so what a bot presses there counts on that frame, as
    // when it presses before a headless frame. Empty: none.
    void setBeforeInput(std::function<void()> hook);

    // Saves the store now. False with `error` when changes could not be
    // written (a full disk, a read-only or unopenable store): the progress
    // made since the last good save lives in memory only.
    bool saveProgress(std::string& error);

    // Saves the store, lets the answers still on their way arrive (at most
    // 5 s) and stops the backend; the destructor calls it.
    void close();
    // Wall seconds the last close waited for those answers.
    double closeWaitSeconds() const { return closeWaitSeconds_; }

private:
    bool loadBundleMap(const std::string& scene, std::string& error);
    struct Parts;
    SessionOptions options_;
    std::unique_ptr<Parts> parts_;
    double closeWaitSeconds_ = 0.0;
};

// How much of the client a ServicesSession builds, each level on the last.
enum class ServiceParts {
    Backend,       // the settings reach a server; the caller brings its own client (a room client)
    Web,           // + a web client the caller polls or waits on
    GameServices,  // + an engine whose frames drive the web client, and the game-services provider
};

struct ServicesOptions {
    ServiceParts parts = ServiceParts::GameServices;
    // Starts the built-in backend when the settings name no server. Off:
    // the caller was given a server of its own (an address argument).
    bool builtInBackend = true;
    // The account of a preference store: the store at `storePath` (empty:
    // --store default) becomes the program's, and the provider signs in with
    // the device credential beside it. Off: no store and no credential, for
    // what anyone may read (a board's proven replays).
    bool account = false;
    std::string storePath{};
};

//     app::ServicesSession session({.account = true, .storePath = store});
//     std::string error;
//     if (!session.open(error) || !session.signIn(20.0, error)) ...   // one line on stderr
//     session.gameServices().loadScores(board, query, [&](const auto& r) { ... answered = true; });
//     engine::pumpUntil(session.engine(), [&] { return answered; }, 20.0);
// Destroying it drops the answers still queued for the main thread, then
// lets go of the provider, the web client and the engine, and stops the
// backend last.
class ServicesSession {
public:
    explicit ServicesSession(ServicesOptions options = {});
    ~ServicesSession();
    ServicesSession(const ServicesSession&) = delete;
    ServicesSession& operator=(const ServicesSession&) = delete;

    // False with `error` ("cannot start the built-in server: ...").
    bool open(std::string& error);
    // Signs in with the account, running frames at most `seconds`. False
    // with `error` ("no sign-in answer from URL", "cannot sign in at URL").
    bool signIn(double seconds, std::string& error);

    engine::Engine& engine();                      // ServiceParts::GameServices
    http::Client& http();                          // ServiceParts::Web and up
    services::OnlineGameServices& gameServices();  // ServiceParts::GameServices
    const std::string& gameServicesUrl() const;    // the provider's address, for messages

private:
    struct Parts;
    ServicesOptions options_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace app
