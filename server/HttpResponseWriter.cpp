#include "server/HttpResponseWriter.h"

#include "server/HttpDate.h"

#include <cctype>
#include <ctime>

namespace server {

namespace {

// Compares header names without regard to case, so "date" matches "Date". The casts matter:
// std::tolower is undefined for negative values, which a plain char above 0x7f can have.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Drops CR, LF and NUL and keeps the rest, so "a\r\nX: 1" comes out as "aX: 1" on a single line.
void appendClean(std::string& out, std::string_view text) {
    for (char c : text)
        if (c != '\r' && c != '\n' && c != '\0') out.push_back(c);
}

// The Date text, formatted once a second per thread.
const std::string& dateNow() {
    // -1 differs from the current time, so the first call on a thread formats the text. Being per
    // thread, the cache needs no lock, but the returned reference shows new text once a later call
    // on that thread falls in another second.
    thread_local std::time_t second = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        text = imfFixdate(now);
    }
    return text;
}

}  // namespace

// Gives a non-null literal for every status; one without a case, such as 299, gets "Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 406: return "Not Acceptable";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Content Too Large";
        case 414: return "URI Too Long";
        case 415: return "Unsupported Media Type";
        case 416: return "Range Not Satisfiable";
        case 418: return "I'm a teapot";
        case 422: return "Unprocessable Content";
        case 425: return "Too Early";
        case 426: return "Upgrade Required";
        case 428: return "Precondition Required";
        case 429: return "Too Many Requests";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        case 505: return "HTTP Version Not Supported";
        default: return "Status";
    }
}

bool statusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

void appendResponseHead(const HttpResponse& res, bool keepAlive, std::string& out) {
    // The status line takes a three-digit code, so 99 or 1000 is written as 500.
    const int status = res.status >= 100 && res.status <= 999 ? res.status : 500;
    out += "HTTP/1.1 ";
    out += std::to_string(status);
    out += ' ';
    out += reasonPhrase(status);
    out += "\r\n";
    bool hasDate = false;
    for (const auto& [name, value] : res.headers) {
        // Content-Type, Content-Length and Connection are written below from the response and
        // keepAlive, and a second copy could contradict them. The body goes out unchunked, so a
        // Transfer-Encoding could misstate it. An empty name would leave a line that starts with a
        // colon.
        if (sameName(name, "Content-Length") || sameName(name, "Transfer-Encoding") ||
            sameName(name, "Connection") || sameName(name, "Content-Type") || name.empty())
            continue;
        if (sameName(name, "Date")) hasDate = true;
        appendClean(out, name);
        out += ": ";
        appendClean(out, value);
        out += "\r\n";
    }
    if (statusHasBody(status)) {
        if (!res.contentType.empty()) {
            out += "Content-Type: ";
            appendClean(out, res.contentType);
            out += "\r\n";
        }
        out += "Content-Length: ";
        // The request method is unknown here, so the answer to a HEAD states the size of the body
        // it leaves out.
        out += std::to_string(res.bodySize());
        out += "\r\n";
    }
    if (!hasDate) {
        out += "Date: ";
        out += dateNow();
        out += "\r\n";
    }
    // HTTP/1.1 connections persist unless told otherwise, so keeping one open needs no header.
    if (!keepAlive) out += "Connection: close\r\n";
    out += "\r\n";
}

HttpResponse transportAnswer(int status) {
    HttpResponse res;
    switch (status) {
        case 400: res.text(status, "bad request\n"); break;
        case 404: res.text(status, "not found\n"); break;
        case 405: res.text(status, "method not allowed\n"); break;
        case 408: res.text(status, "request timeout\n"); break;
        case 413: res.text(status, "request body too large\n"); break;
        case 414: res.text(status, "request target too long\n"); break;
        case 431: res.text(status, "request header fields too large\n"); break;
        case 503: res.text(status, "server busy, try again\n"); break;
        // A status without a text of its own repeats its reason phrase: 500 gives "Internal Server
        // Error\n".
        default: res.text(status, std::string(reasonPhrase(status)) + "\n"); break;
    }
    return res;
}

std::string requestLogLine(std::string_view remoteAddr, std::string_view method, std::string_view path,
                           int status, std::size_t bodyBytes) {
    std::string line = "server: ";
    line += remoteAddr;
    line += ' ';
    line += method.empty() ? std::string("-") : std::string(method);
    line += ' ';
    line += path.empty() ? std::string("-") : std::string(path);
    line += ' ';
    line += std::to_string(status);
    line += ' ';
    line += std::to_string(bodyBytes);
    return line;
}

}  // namespace server
