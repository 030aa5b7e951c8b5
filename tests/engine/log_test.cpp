// The log escapes every line at its sink, whoever writes it: no text from
// outside can forge a line or reach a terminal as an escape sequence.
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

namespace {

TEST(Log, EveryLineIsEscapedOnceAtTheSink) {
    struct Case {
        const char* what;
        std::string line;
        std::string written;
    };
    const Case cases[] = {
        {"plain text", "rooms: room \"a\" opened", "rooms: room \"a\" opened"},
        {"a forged second line", "rooms: version 1\n[info] server: stopped", "rooms: version 1\\x0a[info] server: stopped"},
        {"carriage return and tab", "a\rb\tc", "a\\x0db\\x09c"},
        {"terminal escape and DEL", "x\x1b[31mred\x7f", "x\\x1b[31mred\\x7f"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"backslash (so no escape can be faked)", "a\\x0ab", "a\\x5cx0ab"},
        {"valid UTF-8 kept", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8f\x83", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x8f\x83"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"an overlong slash", "a\xc0\xafz", "a\\xc0\\xafz"},
        {"a cut sequence at the end", "a\xe2\x82", "a\\xe2\\x82"},
        {"a surrogate", "a\xed\xa0\x80", "a\\xed\\xa0\\x80"},
        {"a C1 control (CSI)", "a\xc2\x9b" "31m", "a\\xc2\\x9b" "31m"},
        {"past U+10FFFF", "a\xf4\x90\x80\x80", "a\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine::log::escape(c.line), c.written);
        engine::log::Capture log;
        engine::log::warn(c.line);
        EXPECT_EQ(log.text(), c.written + "\n");
    }
}

}  // namespace
