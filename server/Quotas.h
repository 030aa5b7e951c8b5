// What one client may make the storage keep: new cloud-save accounts and
// cloud-pref user ids per remote address an hour, analytics reports per
// address an hour and per client in all, and how long analytics reports are
// kept. Per account the services cap themselves (256 cloud-save values,
// 1000 cloud-pref keys). The operator sets them in the "quotas" section of
// <data>/server-settings.json; docs/operating.md explains each one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

struct QuotaSettings {
    int cloudSaveNewAccountsPerAddressPerHour = 100;  // 0: no cap
    int cloudPrefsNewUidsPerAddressPerHour = 100;     // 0: no cap
    int analyticsReportsPerAddressPerHour = 20000;    // 0: no cap
    int analyticsReportsPerClient = 10000;            // stored at once; 0: no cap
    int analyticsKeepDays = 90;                       // older reports are deleted
};

// Reads the "quotas" section of a settings file over `settings` (keys left
// out keep their value). False with `error` naming the file and the key when
// a key is unknown or a value out of range.
bool loadQuotaSettings(const std::filesystem::path& file, QuotaSettings& settings, std::string& error);

// An allowance per remote address for each hour (counted from the address's
// first use in that hour). Holds at most kMaxAddresses addresses; past that
// the hour's counts start over, so memory stays bounded whatever the number
// of addresses. Thread-safe.
class AddressQuota {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxAddresses = 65536;

    explicit AddressQuota(int perHour = 0) : perHour_(perHour) {}
    void setAllowance(int perHour) { perHour_ = perHour; }

    // Takes `amount` from the address's allowance; false (nothing taken)
    // when that would go past it. Always true without a cap.
    bool take(const std::string& address, std::int64_t amount = 1);

private:
    struct Window {
        Clock::time_point start;
        std::int64_t used = 0;
    };
    int perHour_;
    std::mutex mutex_;
    std::unordered_map<std::string, Window> windows_;
};

}  // namespace server
