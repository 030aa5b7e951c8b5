// How fast one address may make accounts: the "accounts" section of
// <data>/server-settings.json. Accounts are free, so without a limit one
// client makes as many players as it likes and each player's own caps
// (pending proofs, sessions) mean nothing. docs/game-services.md explains it.
#pragma once

#include <filesystem>
#include <string>

namespace server::games {

struct AccountSettings {
    int newPerAddress = 30;           // "new_per_address": accounts an address makes at once; 0: no limit
    double newAccountSeconds = 10.0;  // "new_account_seconds": then one more each this many seconds
};

// Reads the section over `settings` (keys left out keep their value); a
// missing file or section is no error. False with `error` naming the key.
bool loadAccountSettings(const std::filesystem::path& file, AccountSettings& settings, std::string& error);

}  // namespace server::games
