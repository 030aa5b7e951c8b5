/*
 * Implements the lookups, answer setters and URL decoding behind the request and answer types.
 * Header names compare without regard to case, parameter names exactly. Query and form texts share
 * one splitter, which decodes each name and value after cutting.
 */
#include "server/HttpMessage.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace server {

namespace {
bool sameName(std::string_view a, std::string_view b) {
    // Equal sizes let the loop index both texts with one counter.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    return {};
}

bool HttpRequest::hasParam(std::string_view name) const {
    for (const auto& [k, v] : params)
        if (k == name) return true;
    return false;
}

// An empty result may also be a parameter sent without a value; hasParam() tells the two apart.
std::string HttpRequest::param(std::string_view name) const {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return {};
}

void HttpResponse::setHeader(std::string name, std::string value) {
    for (auto& [k, v] : headers) {
        // The first match gets the new value but keeps its old spelling and place, so repeated
        // calls add no duplicate.
        if (sameName(k, name)) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::text(int statusCode, std::string content) {
    status = statusCode;
    contentType = "text/plain; charset=utf-8";
    // bodyView() prefers sharedBody, so one left set would hide the new text.
    sharedBody.reset();
    body = std::move(content);
}

void HttpResponse::json(int statusCode, std::string content) {
    status = statusCode;
    contentType = "application/json";
    sharedBody.reset();
    body = std::move(content);
}

void jsonError(HttpResponse& res, int status, std::string_view code, std::string_view message) {
    nlohmann::json body = {{"error", {{"code", code}, {"message", message}}}};
    // The replace handler substitutes invalid UTF-8 in the message; the default one would throw
    // while the error is being answered.
    res.json(status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

std::string urlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Both digits must be present: a "%4" at the end is copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                // "%2F" gives 2 * 16 + 15 = 47, a '/'. Decoded output is not scanned again, so
                // "%2541" becomes "%41", not "A".
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

void parseUrlEncoded(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view part = text.substr(0, amp);
        if (!part.empty()) {
            // Only the first '=' separates: "a=b=c" gives "a" and "b=c". Cutting before decoding
            // keeps an escaped "%26" or "%3D" inside its value.
            const auto eq = part.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(urlDecode(part, true), std::string());
            else
                out.emplace_back(urlDecode(part.substr(0, eq), true), urlDecode(part.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
}

}  // namespace server
