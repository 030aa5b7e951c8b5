// The downloading reader against the real server on loopback: a good
// download is parsed and stored; a failed one never replaces the stored
// copy and the reader falls back to it.
#include "core/Globals.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ExcelParser.h"
#include "app/LocalBackend.h"
#include "remote/RemoteEnvironment.h"
#include "remote/StoredConfig.h"
#include "tests/server/TestServer.h"
#include "tests/common/GlobalsGuard.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using remote::configvals;
using remote::ExcelParser;

namespace {

// Stored, this becomes the name list "CK_Min time:CK_Versions" and one entry per key, such as
// "60:90" under "CK_Min time". The tests recognise the stored copy by these strings and by "90" at
// index 1.
const std::vector<configvals> kGoodCopy = {{"Min time", {"60", "90"}}, {"Versions", {"12"}}};

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        prefs::installStore(prefs::PreferenceStore::open(""));
        core::reloadSettings();
        core::pointHttpServicesAt(core::settings(), server_.url(""));
    }

    // A menu reader (it downloads) with one key of its scene.
    ExcelParser& menuReader(const std::string& url) {
        // The engine owns the component and the caller gets a reference. The reader starts its
        // work in a frame, so the fields set here, and those a test adds before running one, are
        // in place by then. The Scene key later shows whether the reader's own list was replaced
        // or kept.
        auto& reader = engine_.createObject("menuConfigs").addComponent<ExcelParser>();
        reader.mapparser = false;
        reader.url = url;
        reader.configkeys = {{"Scene", {"s"}}};
        return reader;
    }

    testutil::GlobalsGuard globals_;  // online
    // Members are destroyed in reverse order: the client goes before the engine it refers to, and
    // the server goes last, after whatever might still be talking to it.
    testutil::TestServer server_;
    engine::Engine engine_;
    http::Client client_{engine_};
};

TEST_F(Download, ParsesStoresAndMarksRead) {
    server_.replaceConfig("Min time:Bunny Points\n60:5\n90:7\n//parametrs\nVersions:12");
    EXPECT_EQ(ExcelParser().url, server_.configUrl()) << "the settings' address";
    auto& reader = menuReader(server_.configUrl());
    // The answer arrives over several frames, so the test runs frames until the flag is set.
    // ASSERT stops here on a time-out, as the checks below would only report missing data.
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.readstate; }));
    EXPECT_EQ(reader.GetValueByKey("Min time", 1), "90");
    EXPECT_EQ(reader.GetValueByKey("Bunny Points", 0), "5");
    EXPECT_EQ(reader.GetValueByKey("Scene", 0), "") << "a download replaces the scene's list";
    // The list joins the prefixed names with colons in file order, and each name is the entry that
    // holds that key's values, joined the same way.
    EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Min time:CK_Bunny Points:CK_Versions");
    EXPECT_EQ(prefs::store().getString("CK_Bunny Points"), "5:7");
}

// The menu left while its download runs: the reader goes first, its routine
// after it, and the routine's end must not write into the reader (the
// sanitizer preset catches it).
TEST_F(Download, AReaderGoneMidDownloadIsNotWrittenTo) {
    // A server that takes the connection and never answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), size), 0);
    // Nothing calls accept, yet the kernel completes the connection from the listen queue, so the
    // client connects and then waits for an answer.
    ASSERT_EQ(::listen(silent, 4), 0);
    // The port was left at 0, so the kernel chose a free one in bind. This call writes it back
    // into the address, and the URL below is built from it.
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&at), &size), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(at.sin_port)) + "/configs.bcf";
    engine_.scenes().registerBuilder("menu", [&](engine::Engine&) { menuReader(url); });
    engine_.scenes().registerBuilder("map", [](engine::Engine&) {});
    ASSERT_TRUE(engine_.scenes().loadNow("menu"));
    engine_.runFrame(1.0 / 60.0);  // started: the request is out
    engine_.scenes().load("map");  // frees the reader at the end of the frame
    // The routine outlives its reader, so frames must go on after the scene change to give it the
    // chance to finish.
    for (int i = 0; i < 10; ++i) engine_.runFrame(1.0 / 60.0);
    EXPECT_EQ(engine_.findObjectOfType<ExcelParser>(true), nullptr);
    ::close(silent);
}

TEST_F(Download, ServesTheOperatorsReplacementWithoutRestart) {
    auto& first = menuReader(server_.configUrl());
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return first.readstate; }));
    EXPECT_EQ(first.GetValueByKey("Min time", 0).empty(), false) << "the shipped default";

    server_.replaceConfig("A:B\n1:2");
    // A second reader is needed because the first already has readstate set, and a wait on it
    // would end at once.
    auto& second = menuReader(server_.configUrl());
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return second.readstate; }));
    EXPECT_EQ(second.GetValueByKey("B", 0), "2");
}

TEST_F(Download, ParseFailureStoresNothing) {
    remote::storeConfigKeys(prefs::store(), kGoodCopy);
    server_.replaceConfig("A:B\n1:2\n1:2:3\n4:5");
    engine::log::Capture log;
    auto& reader = menuReader(server_.configUrl());
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return log.contains("line 3 has 3 cells"); }));
    EXPECT_FALSE(reader.readstate);
    const std::vector<configvals> soFar = {{"A", {"1"}}, {"B", {"2"}}};
    EXPECT_EQ(reader.configkeys, soFar);
    EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Min time:CK_Versions");
}

// A copy that parses but breaks a limit (or an answer beyond the download
// cap) is refused like a failed download: the good copy stays and is used.
TEST_F(Download, AHugeCopyIsRefusedAndTheGoodOneKept) {
    // The first text is ten bytes over the size limit. The second fits in it, but its 300000
    // colons make 300001 columns, so the two reach different checks.
    const std::string tooLarge(remote::kMaxConfigBytes + 10, ':');
    const std::string tooManyColumns(300'000, ':');
    for (const std::string* body : {&tooLarge, &tooManyColumns}) {
        SCOPED_TRACE(body->size());
        // A new store and a new log capture for each round keep the first round's entries and
        // message from satisfying the second round's checks.
        prefs::installStore(prefs::PreferenceStore::open(""));
        remote::storeConfigKeys(prefs::store(), kGoodCopy);
        server_.replaceConfig(*body);
        engine::log::Capture log;
        auto& reader = menuReader(server_.configUrl());
        ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return log.contains("using the stored copy"); }));
        EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Min time:CK_Versions");
        EXPECT_EQ(reader.GetValueByKey("Min time", 1), "90");
        EXPECT_LT(prefs::store().all().size(), 10u);
    }
}

// Keys of an older copy go when a new copy is stored.
TEST_F(Download, StoringACopyRemovesTheKeysOfTheOldOne) {
    std::vector<configvals> junk;
    for (int i = 0; i < 500; ++i) junk.push_back({"junk" + std::to_string(i), {"1"}});
    remote::storeConfigKeys(prefs::store(), junk);
    // The name lacks the CK_ prefix, so it shows that the clean-up removes the old copy's entries
    // and not the whole store.
    prefs::store().setInt("bpoints", 7);  // not part of any copy
    server_.replaceConfig("Min time:Bunny Points\n60:5");
    auto& reader = menuReader(server_.configUrl());
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return reader.readstate; }));
    std::size_t copyKeys = 0;
    // rfind with position 0 matches at the start alone, so this counts names that begin with CK_.
    // ConfigKeysCount is not among them, which leaves two of the 500 old and two new keys.
    for (const auto& [name, value] : prefs::store().all()) copyKeys += name.rfind("CK_", 0) == 0;
    EXPECT_EQ(copyKeys, 2u);
    EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Min time:CK_Bunny Points");
    EXPECT_EQ(prefs::store().getInt("bpoints"), 7);
}

// Each way a download can fail, with a good copy already stored.
enum class Failure { ErrorStatus, EmptyBody, ServerDown };

class FailedDownload : public Download, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedDownload, KeepsTheStoredCopyAndUsesIt) {
    remote::storeConfigKeys(prefs::store(), kGoodCopy);
    // Taken while the server still runs, so in the ServerDown case it names a port where nothing
    // listens any more.
    std::string url = server_.configUrl();
    switch (GetParam()) {
        case Failure::ErrorStatus: url = server_.url("/missing/configurations/configs.bcf"); break;
        case Failure::EmptyBody: server_.replaceConfig(""); break;
        case Failure::ServerDown: server_.stop(); break;
    }
    engine::log::Capture log;
    auto& reader = menuReader(url);
    // The wait is on the log because readstate stays false when the stored copy is used.
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return log.contains("using the stored copy"); }));

    EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Min time:CK_Versions");
    EXPECT_EQ(prefs::store().getString("CK_Min time"), "60:90");
    EXPECT_EQ(reader.GetValueByKey("Min time", 1), "90") << "read as on an offline start";
    EXPECT_EQ(reader.GetValueByKey("Scene", 0), "s") << "the scene's keys stay in front";
    EXPECT_FALSE(reader.readstate);
}

// With nothing to fall back to, the reader's own Scene list is stored as the copy and readstate
// becomes true, the opposite of the case with a stored copy.
TEST_P(FailedDownload, WithoutAStoredCopyStoresTheScenesList) {
    std::string url = server_.configUrl();
    if (GetParam() == Failure::ErrorStatus) url = server_.url("/nothing");
    if (GetParam() == Failure::EmptyBody) server_.replaceConfig("");
    if (GetParam() == Failure::ServerDown) server_.stop();
    engine::log::Capture log;
    auto& reader = menuReader(url);
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return log.contains("using the stored copy"); }));
    EXPECT_TRUE(reader.readstate);
    EXPECT_EQ(prefs::store().getString("ConfigKeysCount"), "CK_Scene");
}

INSTANTIATE_TEST_SUITE_P(Ways, FailedDownload,
                         ::testing::Values(Failure::ErrorStatus, Failure::EmptyBody, Failure::ServerDown),
                         [](const auto& param) {
                             // The outer param is GoogleTest's description of the case, and its
                             // member param is the Failure value. The returned text ends the
                             // test's name, so the three must differ.
                             switch (param.param) {
                                 case Failure::ErrorStatus: return "ErrorStatus";
                                 case Failure::EmptyBody: return "EmptyBody";
                                 case Failure::ServerDown: return "ServerDown";
                             }
                             return "Unknown";
                         });

TEST_F(Download, NoInternetReadsTheStoredCopyWithoutDownloading) {
    remote::storeConfigKeys(prefs::store(), kGoodCopy);
    // SetUp turned this on, so it has to be cleared before the reader's first frame. One frame is
    // then enough, as the stored copy needs no network.
    Globals::haveInternet = false;
    server_.replaceConfig("Other:Keys\n1:2");
    auto& reader = menuReader(server_.configUrl());
    engine_.runFrame(1.0 / 60.0);
    EXPECT_EQ(reader.GetValueByKey("Versions", 0), "12");
    EXPECT_EQ(reader.GetValueByKey("Other", 0), "");
}

}  // namespace

namespace {

TEST(LocalBackend, RunsTheServerInProcessOnlyWhenNoneIsConfigured) {
    prefs::installStore(prefs::PreferenceStore::open(""));
    core::reloadSettings();
    Globals::haveInternet = true;
    testutil::TempFolder data;
    {
        core::settings().services.configBaseUrl = "http://127.0.0.1:1/";
        app::LocalBackend configured;
        std::string error;
        ASSERT_TRUE(configured.ensure(error, data.path().string())) << error;
        EXPECT_FALSE(configured.embedded());
        EXPECT_EQ(remote::configUrl(), "http://127.0.0.1:1/configurations/configs.bcf");
    }
    core::reloadSettings();
    ASSERT_FALSE(app::serverConfigured()) << "the built-in address is a placeholder";
    app::LocalBackend backend;
    std::string error;
    ASSERT_TRUE(backend.ensure(error, data.path().string())) << error;
    ASSERT_TRUE(backend.embedded());

    engine::Engine e;
    http::Client client(e);
    auto& reader = e.createObject("menuConfigs").addComponent<ExcelParser>();
    reader.mapparser = false;
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return reader.readstate && reader.GetServTime() != "error"; }));
    EXPECT_EQ(reader.GetValueByKey("Min time", 99).empty(), false) << "the shipped configuration";
    EXPECT_EQ(reader.GetValueByKey("JoySens", 0), "1");
    backend.stop();
    core::reloadSettings();
}

}  // namespace
