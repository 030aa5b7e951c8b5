/*
 * Loads the id and secret kept in a folder, or makes a new pair when the file is missing. Both
 * parts come from OpenSSL's random generator, go to a temporary file beside the target and get
 * their final name through a hard link. A file that was already there and one that another process
 * has just created pass the same strict check.
 */
#include "platform/services/DeviceCredential.h"

#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace services {

namespace {

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    // An empty result stands for failure; the caller tests for it before it writes anything.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        // High half first: byte 0x3F becomes "3f", so 16 bytes give the 32 digits that isHex()
        // expects of an id.
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0F]);
    }
    return out;
}

bool isHex(const std::string& s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<DeviceCredential> readCredential(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so ends in
    // the error below.
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    DeviceCredential c;
    // The is_object() test must come first, since value() throws on other JSON types. A missing
    // key yields null, which fails is_string().
    if (in && doc.is_object() && doc.value("device_id", nlohmann::json()).is_string() &&
        doc.value("device_secret", nlohmann::json()).is_string()) {
        c.deviceId = doc["device_id"].get<std::string>();
        c.secret = doc["device_secret"].get<std::string>();
        if (isHex(c.deviceId, 32) && isHex(c.secret, 64)) return c;
    }
    error = file.string() +
            " is not a device credential; it is left untouched (move it away to start a new account)";
    return std::nullopt;
}

}  // namespace

std::optional<DeviceCredential> loadOrCreateDeviceCredential(const std::filesystem::path& folder,
                                                             std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::filesystem::path file = folder / kDeviceCredentialFile;
    if (std::filesystem::exists(file, ec)) return readCredential(file, error);

    DeviceCredential c{randomHex(16), randomHex(32)};
    if (c.deviceId.empty() || c.secret.empty()) {
        error = "no random bytes for a device credential";
        return std::nullopt;
    }
    const std::string text =
        nlohmann::json{{"device_id", c.deviceId}, {"device_secret", c.secret}}.dump(2) + "\n";
    // Written aside and linked into place: the file appears whole or not at
    // all, and a second store creating it at the same moment loses the race
    // cleanly and reads the winner's.
    const std::filesystem::path temp = file.string() + ".new." + std::to_string(::getpid());
    // The process id keeps two processes off each other's temporary file, and O_TRUNC empties one
    // left behind under the same id.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // A short write counts as a failure, and fsync comes before the link so that the final name
    // never points to unsynced data.
    const bool written =
        ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        error = "cannot write " + temp.string();
        return std::nullopt;
    }
    // Unlike a rename, link() fails when the target exists, so it cannot replace a credential that
    // is already there.
    const int linked = ::link(temp.c_str(), file.c_str());
    // Saved at once, because the unlink that follows may change errno.
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        if (linkErrno == EEXIST) return readCredential(file, error);
        error = "cannot create " + file.string() + ": " + std::strerror(linkErrno);
        return std::nullopt;
    }
    return c;
}

}  // namespace services
