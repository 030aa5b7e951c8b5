/*
 * Merges query or form parameters and the scalar members of a JSON body into one name-to-text map,
 * which handlers then read by name.
 */
#include "server/games/RequestFields.h"

#include "server/TextChecks.h"

#include <nlohmann/json.hpp>

namespace server::games {

bool RequestFields::read(const HttpRequest& req) {
    // Parameters go in first and emplace never overwrites, so a parameter also beats a body member
    // of the same name.
    for (const auto& [k, v] : req.params) values_.emplace(k, v);  // the first of a name wins
    if (req.header("Content-Type").find("application/json") == std::string::npos) return true;
    nlohmann::json doc = nlohmann::json::parse(req.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    // The number 42 is kept as "42" and null reads as absent; a fraction, boolean, array or object
    // fails the whole read.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it->is_string())
            values_.emplace(it.key(), it->get<std::string>());
        else if (it->is_number_integer())
            values_.emplace(it.key(), std::to_string(it->get<std::int64_t>()));
        else if (!it->is_null())
            return false;
    }
    return true;
}

std::optional<std::string> RequestFields::text(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool isPrintableUtf8(const std::string& text) { return isUtf8Text(text, true); }

}  // namespace server::games
