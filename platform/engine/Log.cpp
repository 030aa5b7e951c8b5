#include "platform/engine/Log.h"

#include "platform/engine/LogFormat.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>

namespace engine::log {
namespace {

struct State {
    std::mutex mutex;  // the in-process server logs from its own threads
    Level level = Level::Info;
    bool toStderr = true;
    Format format = Format::Text;
    std::ofstream file;
    std::map<int, Sink> sinks;
    int nextId = 1;

    State() {
        if (const char* env = std::getenv("AIRSTRAFE_LOG_LEVEL")) parseLevel(env, level);
    }
};

State& state() {
    static State s;
    return s;
}

const char* levelName(Level level) {
    switch (level) {
        case Level::Debug: return "debug";
        case Level::Info: return "info";
        case Level::Warn: return "warn";
        case Level::Error: return "error";
        case Level::Off: break;
    }
    return "off";
}

// Length of the valid UTF-8 sequence at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), 0 when there is none.
std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    std::size_t n;
    char32_t cp;
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) n = 2, cp = c & 0x1f;
    else if (c >= 0xe0 && c <= 0xef) n = 3, cp = c & 0x0f;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, cp = c & 0x07;
    else return 0;
    if (s.size() < n) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3f);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    if (cp >= 0x80 && cp <= 0x9f) return 0;  // C1 controls: a terminal may take them as escapes
    return n;
}

bool plain(unsigned char c) { return c >= 0x20 && c < 0x7f && c != '\\'; }

}  // namespace

std::string escape(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && plain(static_cast<unsigned char>(line[i]))) ++i;
    if (i == line.size()) return std::string(line);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(line.substr(0, i));
    out.reserve(line.size() + 16);
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (plain(c)) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        if (const std::size_t n = c >= 0x80 ? utf8Length(line.substr(i)) : 0; n > 0) {
            out.append(line.substr(i, n));
            i += n;
            continue;
        }
        out += "\\x";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
        ++i;
    }
    return out;
}

// Leaves out untouched when the text matches no name exactly, so an unknown environment value
// keeps the default Info.
bool parseLevel(std::string_view text, Level& out) {
    static const std::pair<std::string_view, Level> names[] = {
        {"debug", Level::Debug}, {"info", Level::Info}, {"warn", Level::Warn},
        {"error", Level::Error}, {"off", Level::Off}};
    for (const auto& [name, value] : names) {
        if (name == text) {
            out = value;
            return true;
        }
    }
    return false;
}

void write(Level level, std::string_view line) {
    write(level, line, {});
}

void write(Level level, std::string_view raw, std::span<const Field> fields) {
    State& s = state();
    const std::string escaped = escape(raw);
    const std::string_view line = escaped;
    // One write per line, outside the lock: a busy server logs every
    // request from many threads, and the kernel keeps each line whole.
    std::string text;
    bool toStderr = false;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, sink] : s.sinks) sink(level, line);
        if (level < s.level || level == Level::Off) return;
        if (s.format == Format::Json) {
            text = jsonLogLine(levelName(level), line, fields, std::chrono::system_clock::now());
        } else {
            text.reserve(line.size() + 9);
            text += '[';
            text += levelName(level);
            text += "] ";
            text += line;
        }
        text += '\n';
        if (s.file.is_open()) {
            s.file.write(text.data(), static_cast<std::streamsize>(text.size()));
            s.file.flush();
        }
        toStderr = s.toStderr;
    }
    if (toStderr) {
        std::cerr.flush();  // anything written to std::cerr directly goes first
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
}

void setLevel(Level level) {
    std::lock_guard lock(state().mutex);
    state().level = level;
}

Level level() {
    std::lock_guard lock(state().mutex);
    return state().level;
}

void setFile(const std::string& path) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    if (!path.empty()) s.file.open(path, std::ios::app);
}

void setFormat(Format format) {
    std::lock_guard lock(state().mutex);
    state().format = format;
}

void setStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().toStderr = on;
}

int addSink(Sink sink) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

// Waits for a write in progress, so the sink is not called again once this returns.
void removeSink(int id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

// The sink holds this, so it has to be removed before the object goes.
Capture::Capture() : previous_(level()) {
    id_ = addSink([this](Level, std::string_view line) {
        text_.append(line);
        text_.push_back('\n');
    });
}

Capture::~Capture() { removeSink(id_); }

}  // namespace engine::log
