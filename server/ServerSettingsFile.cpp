/*
 * Parses the whole file anew on each call, keeping no state between calls, and copies out one
 * named object.
 */
#include "server/ServerSettingsFile.h"

#include <fstream>
#include <sstream>

namespace server {

bool readSettingsSection(const std::filesystem::path& file, const std::string& name, nlohmann::json& section,
                         std::string& error) {
    // Cleared first, so every early return leaves null instead of the caller's old value.
    section = nullptr;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a failed open, which sets failbit without eofbit; an empty file passes here and
    // fails the parse below.
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return false;
    }
    // With exceptions off, malformed text comes back as a discarded value.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = file.string() + " is not a JSON object; fix or remove it";
        return false;
    }
    // Other sections belong to other services of the server.
    const auto found = doc.find(name);
    if (found == doc.end()) return true;
    if (!found->is_object()) {
        error = file.string() + ": \"" + name + "\" must be an object";
        return false;
    }
    section = *found;
    return true;
}

}  // namespace server
