// The JSON form of log lines (airstrafe-server --log-format json).
#include "platform/engine/LogFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using engine::log::Field;
using nlohmann::json;

const auto kAt = std::chrono::system_clock::time_point(
    std::chrono::milliseconds(1798858800123));  // 2027-01-02T03:00:00.123Z

TEST(JsonLogLine, CarriesTimeLevelComponentMessageAndTheRequestFields) {
    const Field fields[] = {{"remote", "203.0.113.7"},
                            {"method", "GET"},
                            {"path", "/a b"},
                            {"status", "200", true},
                            {"bytes", "797", true}};
    const std::string line =
        engine::log::jsonLogLine("info", "server: 203.0.113.7 GET /a b 200 797", fields, kAt);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const json j = json::parse(line);
    EXPECT_EQ(j, json::parse(R"({"time":"2027-01-02T03:00:00.123Z","level":"info","component":"server",
        "message":"203.0.113.7 GET /a b 200 797","remote":"203.0.113.7","method":"GET","path":"/a b",
        "status":200,"bytes":797})"));
}

// Whatever a line holds (a client's path, a player's name), the result is
// one valid JSON object on one line with the text kept where it can be.
TEST(JsonLogLine, AnyBytesMakeOneValidObject) {
    struct Case {
        std::string line;
        std::string component, message;
    } cases[] = {
        {"no component here", "", "no component here"},
        {"storage: /var/lib/x: disk full", "storage", "/var/lib/x: disk full"},
        {"Two words: not a component", "", "Two words: not a component"},
        {"games: \"quoted\" \\ back\nnext\tline \x1b[31m", "games",
         "\"quoted\" \\ back\nnext\tline \x1b[31m"},
        {"server: caf\xc3\xa9 \xe2\x82\xac", "server", "caf\xc3\xa9 \xe2\x82\xac"},
        {"server: bad \xff\xc3 end \xed\xa0\x80", "server",
         "bad \xef\xbf\xbd\xef\xbf\xbd end \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        const std::string line = engine::log::jsonLogLine("warn", c.line, {}, kAt);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << "no terminal escape passes through";
        const json j = json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        EXPECT_EQ(j["component"], c.component) << line;
        EXPECT_EQ(j["message"], c.message) << line;
        EXPECT_EQ(j["level"], "warn");
    }
}

}  // namespace
