#include "remote/ClientSecrets.h"

#include "core/SecretNames.h"
#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace remote {

ClientSecrets& clientSecrets() {
    static ClientSecrets secrets;
    return secrets;
}

void loadClientSecrets(const std::string& dataDir) {
    ClientSecrets loaded;
    const std::filesystem::path file =
        std::filesystem::path(dataDir.empty() ? engine::userDataDir() : dataDir) / "secrets.json";
    std::ifstream in(file, std::ios::binary);
    if (in) {
        std::ostringstream text;
        text << in.rdbuf();
        const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
        if (doc.is_object()) {
            auto read = [&doc](const char* name) {
                auto it = doc.find(name);
                return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            loaded.cloudSaveKey = read(core::secrets::kCloudSaveSecretName);
            loaded.cloudPrefsPassword = read(core::secrets::kCloudPrefsPasswordName);
        } else {
            engine::log::warn("remote: " + file.string() + " is not a JSON object; cloud services get no secrets");
        }
    }
    if (const char* v = std::getenv("AIRSTRAFE_CLOUD_SAVE_KEY"); v && *v) loaded.cloudSaveKey = v;
    if (const char* v = std::getenv("AIRSTRAFE_CLOUD_PREFS_PASSWORD"); v && *v) loaded.cloudPrefsPassword = v;
    clientSecrets() = loaded;
}

}  // namespace remote
