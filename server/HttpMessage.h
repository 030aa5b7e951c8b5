// The server's own request and answer types. Modules see only these, never
// the HTTP library underneath, so the transport can change without touching
// a module. Handlers run on server threads: they must be thread-safe.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;      // "GET", "POST", ...
    std::string path;        // percent-decoded, without the query
    std::string query;       // the raw query text after '?', "" when none
    std::string remoteAddr;  // the peer's address as the socket has it
    HeaderList headers;      // in arrival order, names as sent
    // Query parameters, then the fields of an application/x-www-form-urlencoded
    // body, percent-decoded ('+' is a space), in order.
    std::vector<std::pair<std::string, std::string>> params;
    std::string body;

    // First header of that name (case-insensitive); "" when absent.
    std::string header(std::string_view name) const;
    bool hasParam(std::string_view name) const;
    // First parameter of that name; "" when absent.
    std::string param(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    // Served instead of `body` when set: large shared content without a copy.
    std::shared_ptr<const std::string> sharedBody;
    HeaderList headers;  // extra headers; Date and Content-Length are the server's

    void setHeader(std::string name, std::string value);
    void text(int statusCode, std::string content);
    void json(int statusCode, std::string content);  // content is JSON text
    std::size_t bodySize() const { return sharedBody ? sharedBody->size() : body.size(); }
    std::string_view bodyView() const { return sharedBody ? std::string_view(*sharedBody) : std::string_view(body); }
};

// The one error shape of the game's own JSON answers, for every module:
// {"error": {"code": "<machine word>", "message": "<sentence for people>"}}.
void jsonError(HttpResponse& res, int status, std::string_view code, std::string_view message);

// Percent-decoding; with `plusIsSpace` a '+' becomes a space (query and form
// texts). Malformed escapes stay as they are.
std::string urlDecode(std::string_view text, bool plusIsSpace);
// Splits "a=1&b=2" into decoded pairs, appending to `out`.
void parseUrlEncoded(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);

}  // namespace server
