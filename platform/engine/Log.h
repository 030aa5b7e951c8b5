// Engine log: plain lines with a level, written to stderr and, when set, a
// file. Tests and tools can add sinks to capture lines. The starting level
// comes from AIRSTRAFE_LOG_LEVEL (debug, info, warn, error, off).
// Every line is escaped here, once, for every component and every sink:
// text from outside (a path, a room name, a version) can neither forge a
// line nor send escape sequences to a terminal.
// In the JSON format (the server's --log-format json) each line is one object:
// time, level, component, message and the line's own fields.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warn = 2, Error = 3, Off = 4 };

using Sink = std::function<void(Level, std::string_view)>;

enum class Format { Text, Json };

// A named value a line carries besides its text (a request's status, ...).
struct Field {
    std::string_view name;
    std::string_view text;
    bool number = false;  // written bare in JSON
};

void write(Level level, std::string_view line);
// What write() makes of a line: control bytes (newlines, ESC, DEL, the C1
// controls), bytes that are not valid UTF-8 and backslashes as "\xNN";
// printable UTF-8 as it is.
std::string escape(std::string_view line);
// The text format writes the line alone; JSON adds the fields.
void write(Level level, std::string_view line, std::span<const Field> fields);
inline void debug(std::string_view line) { write(Level::Debug, line); }
inline void info(std::string_view line) { write(Level::Info, line); }
inline void warn(std::string_view line) { write(Level::Warn, line); }
inline void error(std::string_view line) { write(Level::Error, line); }

void setLevel(Level level);        // lines below this level are dropped (sinks included)
Level level();
bool parseLevel(std::string_view text, Level& out);
void setFile(const std::string& path);  // empty: no file
void setStderr(bool on);                // tools that print JSON keep stderr for progress
void setFormat(Format format);

int addSink(Sink sink);  // returns an id for removeSink
void removeSink(int id);

// Captures every line written while it lives (all levels), for tests.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::string& text() const { return text_; }
    bool contains(std::string_view part) const { return text_.find(part) != std::string::npos; }

private:
    int id_;
    Level previous_;
    std::string text_;
};

}  // namespace engine::log
