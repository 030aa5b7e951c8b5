// airstrafe cloud save|load [--store PATH]
// Copies the economy progress of a preference store to the cloud-save
// service (save) or back into the store (load), with the real cloudsaveManager
// and the account the game-services provider signs in for this data folder.
// The "n/14" captions go to stderr as they advance; one JSON line at the end:
//   {"action": "save", "steps": 14, "errors": 0, "values": {"bpoints": "12", ...}}
// Exit codes: 0 every step answered, 1 otherwise (or the session cannot start).
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "platform/engine/PumpUntil.h"
#include "platform/services/Services.h"
#include "remote/CloudTransfer.h"

#include <iostream>
#include <memory>
#include <string>

namespace {

struct CloudArgs {
    std::string store;
    double signInSeconds = 10.0;
    double timeoutSeconds = 300.0;
};

// The provider signs in on later frames; give it a moment.
bool waitForSignIn(engine::Engine& e, double seconds) {
    return engine::pumpUntil(e, [] { return services::gameServices().isSignedIn(); }, seconds);
}

int runCloud(bool save, const CloudArgs& args) {
    app::SessionOptions options;
    options.storePath = args.store;
    options.downloadConfig = false;
    app::ClientSession session(options);
    std::string error;
    if (!session.open(error)) {
        std::cerr << "cloud: " << error << "\n";
        return 1;
    }
    if (!waitForSignIn(session.engine(), args.signInSeconds))
        std::cerr << "cloud: not signed in at the game-services provider; no value is transferred\n";

    remote::CloudTransferOptions transfer;
    transfer.save = save;
    transfer.timeoutSeconds = args.timeoutSeconds;
    transfer.onCaption = [](const std::string& caption) { std::cerr << caption << std::endl; };
    const remote::CloudTransferResult result = remote::runCloudTransfer(session.engine(), transfer);
    session.close();
    std::cout << remote::cloudTransferJson(result) << std::endl;
    if (!result.finished) std::cerr << "cloud: the transfer did not end within " << args.timeoutSeconds << " s\n";
    return result.finished && result.errors == 0 ? 0 : 1;
}

const app::CommandRegistrar registrar("cloud", [](CLI::App& parent, int& exitCode) {
    CLI::App* cloud = parent.add_subcommand("cloud", "Copy the progress to the cloud-save service and back");
    cloud->require_subcommand(1);
    auto args = std::make_shared<CloudArgs>();
    for (const bool save : {true, false}) {
        CLI::App* sub = cloud->add_subcommand(
            save ? "save" : "load",
            save ? "Upload BP, cases, rank and both inventories of the store (14 values)"
                 : "Download the 14 values into the store and refresh the game state");
        sub->add_option("--store", args->store, "preference store file (default: $AIRSTRAFE_PREFS, the data folder)");
        sub->add_option("--sign-in-timeout", args->signInSeconds, "seconds to wait for the sign-in")
            ->capture_default_str();
        sub->add_option("--timeout", args->timeoutSeconds, "seconds the whole transfer may take")->capture_default_str();
        sub->callback([save, args, &exitCode] { exitCode = runCloud(save, *args); });
    }
});

}  // namespace
