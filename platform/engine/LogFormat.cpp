#include "platform/engine/LogFormat.h"

#include <cstdio>
#include <ctime>

namespace engine::log {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, 0 if none.
std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    unsigned int min = 0, code = 0;
    if (c >= 0xc2 && c <= 0xdf)
        n = 2, min = 0x80, code = c & 0x1fu;
    else if (c >= 0xe0 && c <= 0xef)
        n = 3, min = 0x800, code = c & 0x0fu;
    else if (c >= 0xf0 && c <= 0xf4)
        n = 4, min = 0x10000, code = c & 0x07u;
    else
        return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0u) != 0x80u) return 0;
        code = (code << 6) | (b(i) & 0x3fu);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

bool isWord(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')) return false;
    return true;
}

std::string utcStamp(std::chrono::system_clock::time_point at) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    char buf[96];  // room for any int the format could meet
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
    return buf;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8Length(text.substr(i));
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else
            out += static_cast<char>(c);
        ++i;
    }
    out += '"';
}

std::string jsonLogLine(std::string_view level, std::string_view line, std::span<const Field> fields,
                        std::chrono::system_clock::time_point at) {
    std::string_view component, message = line;
    if (const auto colon = line.find(": ");
        colon != std::string_view::npos && isWord(line.substr(0, colon))) {
        component = line.substr(0, colon);
        message = line.substr(colon + 2);
    }
    std::string out = "{\"time\":\"" + utcStamp(at) + "\",\"level\":";
    appendJsonString(out, level);
    out += ",\"component\":";
    appendJsonString(out, component);
    out += ",\"message\":";
    appendJsonString(out, message);
    for (const Field& f : fields) {
        out += ',';
        appendJsonString(out, f.name);
        out += ':';
        if (f.number)
            out.append(f.text);
        else
            appendJsonString(out, f.text);
    }
    out += '}';
    return out;
}

}  // namespace engine::log
