#include "platform/prefs/IntArrayText.h"

#include <gtest/gtest.h>

#include <climits>

using prefs::decodeIntArray;
using prefs::encodeIntArray;
using prefs::readIntArray;

TEST(IntArrayText, SeededInventoryIs268Characters) {
    std::vector<int> seeded(50, 0);
    seeded[0] = 1;
    std::string text = encodeIntArray(seeded);
    // The marker and 50 four-byte values give 1 + 200 = 201 bytes, which is 67 whole triples and
    // so 67 * 4 = 268 characters without padding.
    EXPECT_EQ(text.size(), 268u);
    EXPECT_EQ(prefs::base64Decode(text)->size(), 201u);
    EXPECT_EQ(text.substr(0, 8), "AQEAAAAA");  // marker 1, then 1 as 01 00 00 00
    EXPECT_EQ(readIntArray(text), seeded);
}

TEST(IntArrayText, KnownBytesAndRoundTrips) {
    struct Case {
        std::vector<int> values;
        const char* text;
    };
    // For example, -1 becomes the bytes 01 FF FF FF FF, and five bytes leave one '=' at the end.
    // An empty array is still the marker alone, not an empty text.
    const Case cases[] = {
        {{}, "AQ=="},
        {{1}, "AQEAAAA="},
        {{-1}, "Af////8="},
        {{0x04030201, 5}, "AQECAwQFAAAA"},
        {{INT_MIN, INT_MAX}, "AQAAAID///9/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeIntArray(c.values), c.text);
        auto decoded = decodeIntArray(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(*decoded, c.values) << c.text;
    }
}

// decodeIntArray tells a bad text (no value) from a stored empty array ("AQ==", a value without
// elements); readIntArray gives an empty vector for both.
TEST(IntArrayText, TextsThatDoNotDecodeReadAsEmpty) {
    const char* bad[] = {
        "",              // no marker byte
        "AA==",          // marker 0
        "Ag==",          // marker 2
        "AQE=",          // marker + 1 byte
        "AQEAAA==",      // marker + 3 bytes
        "AQEAAAAB",      // marker + 5 bytes
        "AQEAAAA",       // not a whole quad
        "AQEAAAA=\n",    // line break
        "AQEA\nAAA=",    // line break inside
        " AQEAAAA=",     // leading space
        "AQ==AQEAAAA=",  // padding before the end
        "A===",          // three padding characters
        "AQEAAA-_",      // URL-safe alphabet is not the standard one
        "AQE*AAA=",      // not in the alphabet
    };
    for (const char* text : bad) {
        EXPECT_FALSE(decodeIntArray(text).has_value()) << '"' << text << '"';
        EXPECT_TRUE(readIntArray(text).empty()) << '"' << text << '"';
    }
}

TEST(IntArrayText, Base64MatchesTheStandardVectors) {
    // The lengths leave 0, 1 and 2 bytes over after whole triples, which covers every padding
    // case; the last row reaches the '/' character.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xff\xfe\xfd", "//79"}};
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(prefs::base64Encode(plain), coded);
        EXPECT_EQ(prefs::base64Decode(coded), std::string(plain));
    }
}

// The decoder the server reads reported replays with: what it takes and
// what it refuses, byte for byte.
TEST(IntArrayText, Base64DecodeTakesOnlyStrictTexts) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"Zm8=", std::string("fo")},
        {"Zh==", std::string("f")},         // unused low bits are not checked
        {"Zm9=", std::string("fo")},
        {"AAAA", std::string(3, '\0')},
        {"////", std::string("\xff\xff\xff")},
        {"Zm9v\n", std::nullopt},           // trailing line break
        {"Zm9v ", std::nullopt},            // trailing space
        {"Zm9v\r\n", std::nullopt},         // not a whole quad either way
        {"Zm9v    ", std::nullopt},         // a quad of white space
        {"\tZm9", std::nullopt},            // leading tab
        {"Zm\n9v", std::nullopt},           // white space inside
        {"Zm=v", std::nullopt},             // '=' before the last two
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"Zg==Zg==", std::nullopt},         // padding before the end
        {std::string_view("Zm\0v", 4), std::nullopt},
        {"Zm9v-_==", std::nullopt},
        {"Zm9v=", std::nullopt},
    };
    for (const auto& [text, plain] : cases) EXPECT_EQ(prefs::base64Decode(text), plain) << '"' << text << '"';
}

TEST(IntArrayText, Base64RoundTripsEveryByteAndLongTexts) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    // Longer than one slice handed to OpenSSL, and not a whole number of groups.
    std::string longBytes;
    while (longBytes.size() < (3u << 20) + 7) longBytes += bytes;
    longBytes.resize((3u << 20) + 7);
    for (const std::string& b : {bytes, longBytes}) {
        const std::string text = prefs::base64Encode(b);
        EXPECT_EQ(text.size(), (b.size() + 2) / 3 * 4);
        EXPECT_EQ(prefs::base64Decode(text), b);
    }
}
