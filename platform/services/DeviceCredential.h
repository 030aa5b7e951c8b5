// The device credential that identifies the player's account to the game
// services: a random id and secret, created once in the data folder as
// "device-credential.json" (mode 0600). Every preference store in the same
// folder signs in with it, so they all reach one account. A file that exists
// but cannot be read as a credential is left as it is (it may be the only
// key to an account) and yields no credential.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace services {

struct DeviceCredential {
    std::string deviceId;  // 32 lower-case hex digits
    std::string secret;    // 64 lower-case hex digits; never logged
};

inline constexpr char kDeviceCredentialFile[] = "device-credential.json";

// Reads the credential of `folder`, creating the folder and the file first
// when there is none. nullopt with `error` set on failure.
std::optional<DeviceCredential> loadOrCreateDeviceCredential(const std::filesystem::path& folder,
                                                             std::string& error);

}  // namespace services
