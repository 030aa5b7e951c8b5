// The fields of a game-services request: query and form parameters, or the
// members of a JSON object body (texts and whole numbers). One accessor for
// both, so every handler validates the same way whatever the client sent.
#pragma once

#include "server/HttpMessage.h"

#include <map>
#include <optional>
#include <string>

namespace server::games {

class RequestFields {
public:
    // False when the body claims to be JSON but is not a flat object.
    bool read(const HttpRequest& req);
    std::optional<std::string> text(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
};

// Valid UTF-8 with no control characters.
bool isPrintableUtf8(const std::string& text);

}  // namespace server::games
