#include "server/Quotas.h"

#include "server/ServerSettingsFile.h"

#include <cmath>

namespace server {

namespace {

struct Key {
    const char* name;
    int QuotaSettings::*field;
    int min;
    int max;
};

const Key kKeys[] = {
    {"cloud_save_new_accounts_per_address_per_hour", &QuotaSettings::cloudSaveNewAccountsPerAddressPerHour, 0, 1000000000},
    {"cloud_prefs_new_uids_per_address_per_hour", &QuotaSettings::cloudPrefsNewUidsPerAddressPerHour, 0, 1000000000},
    {"analytics_reports_per_address_per_hour", &QuotaSettings::analyticsReportsPerAddressPerHour, 0, 1000000000},
    {"analytics_reports_per_client", &QuotaSettings::analyticsReportsPerClient, 0, 1000000000},
    {"analytics_keep_days", &QuotaSettings::analyticsKeepDays, 1, 36500},
};

constexpr auto kHour = std::chrono::hours(1);

}  // namespace

bool loadQuotaSettings(const std::filesystem::path& file, QuotaSettings& settings, std::string& error) {
    nlohmann::json section;
    if (!readSettingsSection(file, "quotas", section, error)) return false;
    if (section.is_null()) return true;
    QuotaSettings read = settings;
    for (const auto& [name, value] : section.items()) {
        const Key* key = nullptr;
        for (const Key& k : kKeys)
            if (name == k.name) key = &k;
        if (!key) {
            error = file.string() + ": unknown setting \"quotas." + name + "\"";
            return false;
        }
        const double v = value.is_number() ? value.get<double>() : -1.0;
        if (!value.is_number() || v != std::floor(v) || v < key->min || v > key->max) {
            error = file.string() + ": \"quotas." + name + "\" must be a whole number from " + std::to_string(key->min) +
                    " to " + std::to_string(key->max);
            return false;
        }
        read.*(key->field) = static_cast<int>(v);
    }
    settings = read;
    return true;
}

bool AddressQuota::take(const std::string& address, std::int64_t amount) {
    if (perHour_ <= 0) return true;
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    auto it = windows_.find(address);
    if (it == windows_.end()) {
        if (windows_.size() >= kMaxAddresses) {
            std::erase_if(windows_, [&](const auto& e) { return now - e.second.start >= kHour; });
            if (windows_.size() >= kMaxAddresses) windows_.clear();
        }
        it = windows_.emplace(address, Window{now, 0}).first;
    } else if (now - it->second.start >= kHour) {
        it->second = Window{now, 0};
    }
    if (amount > perHour_ - it->second.used) return false;
    it->second.used += amount;
    return true;
}

}  // namespace server
