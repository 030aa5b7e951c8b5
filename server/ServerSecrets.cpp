/*
 * Keeps named secrets in memory and in secrets.json under the data folder, and checks that servers
 * on one database hold the same ones. open() loads the file and sets the path that save() writes,
 * so it comes before get() and set(). Those two change the map under mutex_ and undo the change
 * when the file cannot be written. agreeWith() compares only names already in the map, which is
 * why ServerModules::start() calls it after the modules have opened.
 */
#include "server/ServerSecrets.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include "server/Storage.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop continues at the first unfilled
    // byte.
    while (got < bytes) {
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0) throw std::runtime_error("getrandom failed");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char c : raw) {
        // High half first: byte 0x3f becomes "3f", so the text is twice as long as `bytes`.
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

bool ServerSecrets::open(const std::filesystem::path& dataDir, std::string& error) {
    std::lock_guard lock(mutex_);
    file_ = dataDir / "secrets.json";
    values_.clear();
    std::error_code ec;
    // No file yet is a normal first start: the map stays empty and the first get() or set()
    // creates it.
    if (!std::filesystem::exists(file_, ec)) return true;
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file_.string() + " is not a JSON object; fix or remove it";
        return false;
    }
    for (const auto& [k, v] : doc.items()) {
        if (!v.is_string()) {
            error = file_.string() + ": \"" + k + "\" is not a text";
            return false;
        }
        values_[k] = v.get<std::string>();
    }
    return true;
}

std::string ServerSecrets::get(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(name); it != values_.end()) return it->second;
    values_[name] = randomHex(32);
    if (!save()) {
        // A value that was not saved would be lost at restart, so it is forgotten and the caller
        // gets an empty string; the next call tries again.
        values_.erase(name);
        return {};
    }
    return values_[name];
}

bool ServerSecrets::set(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    // The copy restores either case on failure: an old value comes back, a new name disappears.
    const auto before = values_;
    values_[name] = value;
    if (save()) return true;
    values_ = before;
    return false;
}

namespace {

// SHA-256 of the name and value: the secrets are 32 random bytes, so the
// fingerprint tells nothing of them.
std::string fingerprint(const std::string& name, const std::string& value) {
    const std::string text = "airstrafe secret\n" + name + "\n" + value;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

}  // namespace

bool ServerSecrets::agreeWith(Storage& storage, std::string& error) {
    if (!storage.migrate("server_secrets",
                         {"CREATE TABLE server_secret_fingerprints (name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL)"},
                         error))
        return false;
    std::lock_guard lock(mutex_);
    for (const auto& [name, value] : values_) {
        const std::string mine = fingerprint(name, value);
        // The first server to insert a name decides its fingerprint. A later insert changes
        // nothing, and the SELECT then returns the first server's row for comparison.
        SqlResult r = storage.execute(
            "INSERT INTO server_secret_fingerprints (name, fingerprint) VALUES (?, ?) ON CONFLICT (name) DO NOTHING",
            {name, mine});
        if (r.ok) r = storage.execute("SELECT fingerprint FROM server_secret_fingerprints WHERE name = ?", {name});
        if (!r.ok || r.rows.empty()) {
            error = "cannot check the secrets against the database: " + (r.ok ? "no row" : r.error);
            return false;
        }
        if (sqlText(r.rows[0][0]) != mine) {
            error = file_.string() + ": \"" + name +
                    "\" differs from the one the other servers on this database use; give every server a copy of "
                    "the same secrets.json";
            return false;
        }
    }
    return true;
}

// Callers hold mutex_. The text goes to a temporary file beside the real one and is synced before
// the rename, so a failed write leaves the old secrets.json in place.
bool ServerSecrets::save() {
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    const std::string text = doc.dump(2) + "\n";
    const std::string temp = file_.string() + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The call stands before `&& ok` so that fsync, and close below, run even after a failed
    // write; otherwise the descriptor would leak.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, file_, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace server
