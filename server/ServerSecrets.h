// The server's secrets (cloud-save secret key, cloud-prefs password, token
// keys) in "secrets.json" of the data folder, readable by its owner only.
// A secret missing from the file is generated (32 random bytes as hex) and
// written back at once, so an operator can read or replace every value in
// one place. Values are never logged. Thread-safe.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace server {

class Storage;

class ServerSecrets {
public:
    // Loads `<dataDir>/secrets.json`. False with `error` set when it exists
    // but is not a JSON object of texts (it is left untouched then).
    bool open(const std::filesystem::path& dataDir, std::string& error);

    // The secret called `name`, generated and stored on first use. Empty
    // only when a new value could not be written.
    std::string get(const std::string& name);
    // Replaces a secret (tests, operators' tools); false when not written.
    bool set(const std::string& name, const std::string& value);

    const std::filesystem::path& file() const { return file_; }

    // Servers that share one database must hold the same secrets (what one
    // signs, another checks). Records a fingerprint of each secret in
    // `storage` the first time, never the secret itself; false with `error`
    // when a secret differs from the one recorded by the servers before.
    bool agreeWith(Storage& storage, std::string& error);

private:
    bool save();  // writes aside, then renames; mode 0600

    std::mutex mutex_;
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
};

// The operator's token: routes for the operator only (the analytics
// summary) want "Authorization: Bearer <it>".
inline constexpr const char* kOperatorTokenName = "operator_token";

// `bytes` random bytes from the OS as lower-case hex.
std::string randomHex(std::size_t bytes);

}  // namespace server
