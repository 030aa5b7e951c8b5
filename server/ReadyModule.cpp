#include "server/ReadyModule.h"

#include "server/Storage.h"
#include "server/games/ScoreProofSettings.h"

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace server {

bool ReadyModule::open(ModuleContext& context, std::string& error) {
    storage_ = &context.storage;
    // The same choice the game services make: command line, file, default.
    games::ScoreProofSettings proofs;
    if (!games::loadScoreProofSettings(context.settingsFile, proofs, error)) return false;
    const ModuleOptions& o = context.options;
    if (!o.scoreProofs.empty()) proofs.required = o.scoreProofs == "required";
    if (!o.verifierProgram.empty()) proofs.verifier = o.verifierProgram;
    if (proofs.verifier.empty()) proofs.verifier = o.defaultVerifierProgram;
    proofsRequired_ = proofs.required;
    verifier_ = proofs.verifier;
    return true;
}

void ReadyModule::addRoutes(HttpRouter& routes) {
    routes.get(
        "/ready",
        [this](const HttpRequest&, HttpResponse& res) {
            nlohmann::json checks = nlohmann::json::object();
            std::string failed;
            const SqlResult probe = storage_->execute("SELECT 1");
            if (probe.ok) {
                checks["storage"] = "ok";
            } else {
                checks["storage"] = "the storage does not answer";
                failed = "storage";
            }
            if (!proofsRequired_) {
                checks["verifier"] = "off";
            } else {
                std::error_code ec;
                const bool runnable = !verifier_.empty() && std::filesystem::is_regular_file(verifier_, ec) &&
                                      ::access(verifier_.c_str(), X_OK) == 0;
                checks["verifier"] =
                    runnable ? "ok" : "the verifier program cannot be run (score_proofs.verifier)";
                if (!runnable && failed.empty()) failed = "verifier";
            }
            nlohmann::json answer = {{"status", failed.empty() ? "ready" : "not_ready"}, {"checks", checks}};
            if (!failed.empty()) answer["failed"] = failed;
            res.json(failed.empty() ? 200 : 503,
                     answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        },
        RouteOptions{.maxBody = 0});
}

}  // namespace server
