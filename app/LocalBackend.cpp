#include "app/LocalBackend.h"

#include "core/Settings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"
#include "server/EmbeddedServer.h"

namespace app {

bool serverConfigured() {
    const std::string& url = core::settings().services.configBaseUrl;
    if (url.empty()) return false;
    core::Settings builtIn;
    std::string error;
    if (!core::applySettingsJson(builtIn, core::defaultSettingsJson(), error)) return true;
    return url != builtIn.services.configBaseUrl;
}

LocalBackend::LocalBackend() : server_(std::make_unique<server::EmbeddedServer>()) {}
LocalBackend::~LocalBackend() { stop(); }

bool LocalBackend::ensure(std::string& error, const std::string& dataDir) {
    if (server_->running() || serverConfigured()) return true;
    if (!server_->start(dataDir.empty() ? engine::userDataDir() : dataDir, error)) return false;
    before_ = core::settings().services;
    core::pointHttpServicesAt(core::settings(), server_->baseUrl());
    core::settings().services.roomHost = "127.0.0.1";
    core::settings().services.roomPort = server_->roomsPort();
    engine::log::info("remote: no server configured, using the built-in one at " + server_->baseUrl());
    return true;
}

void LocalBackend::stop() {
    server_->stop();
    if (before_) core::settings().services = *before_;
    before_.reset();
}
bool LocalBackend::embedded() const { return server_->running(); }

}  // namespace app
