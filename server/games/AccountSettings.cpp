#include "server/games/AccountSettings.h"

#include "server/ServerSettingsFile.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace server::games {

bool loadAccountSettings(const std::filesystem::path& file, AccountSettings& settings, std::string& error) {
    nlohmann::json section;
    if (!readSettingsSection(file, "accounts", section, error)) return false;
    if (section.is_null()) return true;
    AccountSettings read = settings;
    for (const auto& [name, value] : section.items()) {
        const double v = value.is_number() ? value.get<double>() : std::nan("");
        if (name == "new_per_address") {
            if (!(v >= 0 && v <= 1e6) || v != std::floor(v)) {
                error =
                    file.string() + ": \"accounts.new_per_address\" must be a whole number from 0 to 1e+06";
                return false;
            }
            read.newPerAddress = static_cast<int>(v);
        } else if (name == "new_account_seconds") {
            if (!(v >= 0.001 && v <= 86400)) {
                error =
                    file.string() + ": \"accounts.new_account_seconds\" must be a number from 0.001 to 86400";
                return false;
            }
            read.newAccountSeconds = v;
        } else {
            error = file.string() + ": unknown setting \"accounts." + name + "\"";
            return false;
        }
    }
    settings = read;
    return true;
}

}  // namespace server::games
