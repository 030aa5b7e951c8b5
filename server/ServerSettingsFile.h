// The server's settings file (<data>/server-settings.json) holds one JSON
// object section per service; each service reads its own.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace server {

// Reads section `name` of `file` into `section`. True with `section` null
// when the file or the section is absent; false with `error` naming the
// file when it cannot be read, is not a JSON object, or the section is not
// an object.
bool readSettingsSection(const std::filesystem::path& file, const std::string& name, nlohmann::json& section,
                         std::string& error);

}  // namespace server
