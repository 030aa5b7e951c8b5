/*
 * Checks how the settings are put together from built-in defaults, an optional user file and
 * environment variables, with the later source winning. Most tests call loadSettings, which
 * returns a separate object, and compare it with defaults loaded before any override was made. The
 * last test works on the process-wide object behind settings() and reloadSettings(). The fixture's
 * isolation removes the machine's own overrides first and clears those set by a test afterwards.
 */
#include "core/Settings.h"
#include "platform/engine/Log.h"
#include "tests/core/Isolation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

using namespace core;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void writeUserFile(const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before anything loads it. Opening it truncates the file, so each call replaces the
        // previous text.
        std::ofstream(path_) << text;
        setenv("AIRSTRAFE_SETTINGS", path_.c_str(), 1);
    }
    // Declared before path_, which is built from its folder.
    testutil::Isolated iso_;
    std::string path_ = iso_.dir().file("settings.json");
};

}  // namespace

TEST_F(SettingsTest, DefaultsAreBuiltInAndComplete) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir("/"), 0);  // no file lookup relative to the working folder
    Settings s = loadSettings();
    ASSERT_EQ(chdir(cwd), 0);

    EXPECT_EQ(s.services.configUrl(), "http://127.0.0.1:8470/configurations/configs.bcf");
    for (const std::string* url :
         {&s.services.timeSourceUrl, &s.services.bundleStorageUrl, &s.services.gameServicesUrl,
          &s.services.chatUrl, &s.services.cloudSaveUrl, &s.services.cloudPrefsUrl, &s.services.analyticsUrl})
        EXPECT_EQ(url->rfind("http://", 0), 0u) << *url;
    EXPECT_EQ(s.services.bundleStorageUrl.back(), '/');
    EXPECT_FALSE(s.services.roomHost.empty());
    EXPECT_GT(s.services.roomPort, 0);
    EXPECT_EQ(s.leaderboards.size(), 50u);
    for (const std::string& id : s.chatIds) EXPECT_EQ(id.size(), 36u) << id;
    EXPECT_EQ(s.pages.termsUrl(), s.pages.webSite + "termsofuse.htm");
    EXPECT_EQ(s.pages.privacyUrl(), s.pages.webSite + "privacypolicy.htm");
    EXPECT_FALSE(s.pages.appStore.empty());
    EXPECT_FALSE(s.pages.playMarket.empty());
    EXPECT_FALSE(s.pages.vornex.empty());
}

TEST_F(SettingsTest, UserFileOverridesDefaultsAndEnvironmentOverridesTheFile) {
    // Has to be loaded before the file and the variables exist, or the comparison values would
    // contain the overrides.
    const Settings defaults = loadSettings();
    writeUserFile(R"({
        "services": {"config_base_url": "http://file.example/", "room_port": 9000, "chat_url": "http://file.example/chat/"},
        "leaderboards": {"bhop_blocks": {"speed": "FILEBOARD0123456789"}},
        "chat_ids": ["a", "b", "c"]
    })");
    setenv("AIRSTRAFE_CONFIG_URL", "http://env.example/", 1);
    setenv("AIRSTRAFE_ROOM_PORT", "9100", 1);
    Settings s = loadSettings();

    EXPECT_EQ(s.services.configBaseUrl, "http://env.example/");          // env over file
    EXPECT_EQ(s.services.roomPort, 9100);                                // env over file
    EXPECT_EQ(s.services.chatUrl, "http://file.example/chat/");          // file over default
    EXPECT_EQ(s.services.cloudSaveUrl, defaults.services.cloudSaveUrl);  // untouched
    EXPECT_EQ(s.leaderboards.at("bhop_blocks").speed, "FILEBOARD0123456789");
    // The file names only the speed board for this map, so the classic one keeps its default:
    // entries are merged member by member, not replaced whole.
    EXPECT_EQ(s.leaderboards.at("bhop_blocks").classic, defaults.leaderboards.at("bhop_blocks").classic);
    EXPECT_EQ(s.chatIds[2], "c");
    // Overriding one map neither drops the other 49 nor adds an entry.
    EXPECT_EQ(s.leaderboards.size(), 50u);
}

TEST_F(SettingsTest, ABadUserFileIsIgnoredWholeWithALogLine) {
    const Settings defaults = loadSettings();
    // In turn: broken syntax, a port given as a string, a port above 65535, an identifier that is
    // too short, two chat identifiers where three are needed, and an array in place of an object.
    // The second text also holds a well-formed chat_url, which must be dropped along with the bad
    // port.
    const char* bad[] = {
        "{ not json",
        R"({"services": {"chat_url": "http://x/", "room_port": "9000"}})",
        R"({"services": {"room_port": 70000}})",
        R"({"leaderboards": {"bhop_blocks": {"classic": "short"}}})",
        R"({"chat_ids": ["only", "two"]})",
        R"([1, 2, 3])",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        writeUserFile(text);
        // Created anew in each round, so a log line from an earlier text cannot satisfy the check.
        engine::log::Capture capture;
        Settings s = loadSettings();
        EXPECT_TRUE(capture.contains("ignored")) << capture.text();
        EXPECT_EQ(s.services.chatUrl, defaults.services.chatUrl);
        EXPECT_EQ(s.services.roomPort, defaults.services.roomPort);
        EXPECT_EQ(s.leaderboards.at("bhop_blocks").classic, defaults.leaderboards.at("bhop_blocks").classic);
        EXPECT_EQ(s.chatIds, defaults.chatIds);
    }
    // A bad environment value is ignored on its own.
    unsetenv("AIRSTRAFE_SETTINGS");
    // Digits followed by other characters are refused as a whole and not read as 80.
    setenv("AIRSTRAFE_ROOM_PORT", "80x", 1);
    engine::log::Capture capture;
    EXPECT_EQ(loadSettings().services.roomPort, defaults.services.roomPort);
    EXPECT_TRUE(capture.contains("AIRSTRAFE_ROOM_PORT"));
}

TEST_F(SettingsTest, ServicesCanBePointedAtAnInProcessBackend) {
    Settings& s = settings();
    s.services.cloudSaveUrl = "https://save.example:8443/cloudsave/";
    s.services.analyticsUrl = "http://intake.example";
    // Only the scheme, host and port are exchanged; the path stays. The cloud save address keeps
    // /cloudsave/, and the analytics address, which had no path, becomes the base with its closing
    // slash.
    pointHttpServicesAt(s, "http://127.0.0.1:40123/");
    EXPECT_EQ(s.services.configUrl(), "http://127.0.0.1:40123/configurations/configs.bcf");
    EXPECT_EQ(s.services.cloudSaveUrl, "http://127.0.0.1:40123/cloudsave/");
    EXPECT_EQ(s.services.analyticsUrl, "http://127.0.0.1:40123/");
    EXPECT_EQ(settings().services.cloudSaveUrl,
              "http://127.0.0.1:40123/cloudsave/");  // the process-wide copy
    // Reloading discards the edits made through the reference and brings back the built-in
    // address, as no override is set here.
    reloadSettings();
    EXPECT_EQ(settings().services.configBaseUrl, "http://127.0.0.1:8470/");
}
