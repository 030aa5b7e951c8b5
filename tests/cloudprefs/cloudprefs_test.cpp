// The cloud preference store, its connector and the cloud-prefs script of
// the real server on loopback.
#include "cloudprefs/CloudPrefs.h"
#include "cloudprefs/CloudPrefsConnector.h"
#include "cloudprefs/SmallExample.h"
#include "cloudprefs/Uuid.h"
#include "core/PrefKeys.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/PreferenceStore.h"
#include "remote/ClientSecrets.h"
#include "server/CloudPrefsModule.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

namespace {

// One response as the connector handed it over. Tests compare both the text and the query type, in
// order of arrival.
struct Answer {
    std::string text;
    QueryType action;
};

// Runs the real client against a loopback server. Changes are queued through CloudPrefs, Save
// turns them into queries, and running engine_ frames lets the responses arrive in answers_. Tests
// then compare those answers, or the rows in the server's own table, with what they expect.
class CloudPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because the service address and the password below are both taken from the
        // running server.
        ASSERT_TRUE(server_.started());
        prefs::installStore(prefs::PreferenceStore::open(""));
        core::reloadSettings();
        // Follows the settings reload, because a reload is also what TearDown uses to drop this
        // address again.
        core::pointHttpServicesAt(core::settings(), server_.url(""));
        remote::clientSecrets().cloudPrefsPassword = server_.modules().secrets()->get(server::kCloudPrefsPasswordName);
        CloudPrefs::resetForTests();
        connector_ = CloudPrefsConnector::Instance();
        connector_->responseCallback.addListener(
            [this](std::string text, QueryType action) { answers_.push_back({std::move(text), action}); });
        engine_.runFrame(1.0 / 60.0);  // the connector starts
    }
    void TearDown() override {
        // Secrets and settings are reached through free functions and outlive the fixture, so they
        // are put back here. Otherwise the next test would start with this server's password and
        // address.
        CloudPrefs::resetForTests();
        remote::clientSecrets() = {};
        core::reloadSettings();
    }

    // n is a running total since answers_ was last cleared, not a number of new answers. More than
    // n also satisfies it, so tests that care about the exact queries compare actions() as well.
    bool waitForAnswers(std::size_t n) {
        return testutil::runFramesUntil(engine_, [&] { return answers_.size() >= n; });
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& a : answers_) out.push_back(queryTypeName(a.action));
        return out;
    }
    // What the script holds for this installation: key -> "value:TYPE".
    std::map<std::string, std::string> stored() {
        // Reads the table directly, so a mistake in the client's own reading cannot hide here. The
        // id is looked up at call time: after a switch to a fresh store this shows the new
        // installation's rows.
        auto rows = server_.modules().storage()->execute(
            "SELECT pref_key, pref_value, pref_type FROM cloudprefs_values WHERE uid = ?", {CloudPrefs::uID()});
        std::map<std::string, std::string> out;
        for (const auto& r : rows.rows) out[server::sqlText(r[0])] = server::sqlText(r[1]) + ":" + server::sqlText(r[2]);
        return out;
    }
    // Turns the two possible outcomes of a reload into one result: true for updateReady, false for
    // an error or when neither came in time.
    bool reload() {
        bool ready = false, failed = false;
        CloudPrefs::updateReady.addListener([&] { ready = true; });
        CloudPrefs::connectionError.addListener([&](std::string) { failed = true; });
        CloudPrefs::UpdateFromCloud();
        const bool done = testutil::runFramesUntil(engine_, [&] { return ready || failed; });
        // The listeners refer to locals of this method, so they must be gone before it returns.
        // This also removes listeners a test added to these two events itself.
        CloudPrefs::updateReady.removeAllListeners();
        CloudPrefs::connectionError.removeAllListeners();
        return done && ready;
    }
    void saveAndWait() {
        const std::size_t before = answers_.size();
        // Counted before Save, which empties the pending lists. A pending DeleteAll is one query
        // whatever else was deleted, and each pending set is one more: DeleteAll followed by two
        // sets gives 1 + 2 = 3 answers to wait for.
        const std::size_t queries = (CloudPrefs::pendingDeleteAll() ? 1 : CloudPrefs::pendingDeletes().size()) +
                                    CloudPrefs::pendingSets().size();
        CloudPrefs::Save(true);
        // A failed ASSERT leaves just this helper; the calling test carries on with its next line.
        ASSERT_TRUE(waitForAnswers(before + queries));
    }

    testutil::TestServer server_;
    engine::Engine engine_;
    // Built with engine_, so it has to stay declared after it.
    http::Client client_{engine_};
    CloudPrefsConnector* connector_ = nullptr;
    std::vector<Answer> answers_;
};

TEST_F(CloudPrefsTest, SaveSendsOnlyTheQueriesTheChangesLeave) {
    // queries is the exact sequence of actions expected, and after is the complete set of rows
    // left on the server.
    struct Case {
        const char* what;
        std::function<void()> changes;
        std::vector<std::string> queries;
        std::map<std::string, std::string> after;
    };
    // A later delete cancels a pending set of the same key, and a later set cancels a pending
    // delete. Repeated sets are not merged: three sets of old send three SVAL queries, and the
    // last one leaves 3. DALL must go out before the sets, or it would wipe them.
    const std::vector<Case> cases = {
        {"set then delete", [] { CloudPrefs::SetInt("a", 1, true); CloudPrefs::DeleteKey("a", true); },
         {"DKEY"}, {{"old", "7:INT"}}},
        {"delete then set", [] { CloudPrefs::DeleteKey("old", true); CloudPrefs::SetString("old", "x", true); },
         {"SVAL"}, {{"old", "x:STRING"}}},
        {"DeleteAll then two sets", [] { CloudPrefs::DeleteAll(true); CloudPrefs::SetInt("b", 2, true); CloudPrefs::SetFloat("c", 2.5f, true); },
         {"DALL", "SVAL", "SVAL"}, {{"b", "2:INT"}, {"c", "2.5:FLOAT"}}},
        {"set three times", [] { for (int v : {1, 2, 3}) CloudPrefs::SetInt("old", v, true); },
         {"SVAL", "SVAL", "SVAL"}, {{"old", "3:INT"}}},
    };
    for (const Case& c : cases) {
        // Every case starts from a script holding old = 7.
        CloudPrefs::DeleteAll(true);
        CloudPrefs::SetInt("old", 7, true);
        saveAndWait();
        // Drops the DALL and SVAL of the preparation, so that actions() shows just the queries of
        // the case.
        answers_.clear();
        c.changes();
        saveAndWait();
        EXPECT_EQ(actions(), c.queries) << c.what;
        EXPECT_EQ(stored(), c.after) << c.what;
        EXPECT_TRUE(CloudPrefs::pendingSets().empty() && CloudPrefs::pendingDeletes().empty()) << c.what;
    }
}

TEST_F(CloudPrefsTest, ReloadBuffersTheScriptsEntriesWithTheirTypes) {
    // Holds the characters that separate parts of a query, plus UTF-8 sequences of two, three and
    // four bytes. The literal %20 and + must come back as typed; decoding once too often would
    // turn them into spaces.
    const std::string tricky = "a&b=c?d#e%20+ f\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // ü € and an emoji
    CloudPrefs::SetInt("n", 5, true);
    // -0.125 is -1/8, which a binary float holds exactly, so the trip through text loses nothing.
    CloudPrefs::SetFloat("f", -0.125f, true);
    CloudPrefs::SetString("s", tricky, true);
    CloudPrefs::SetString("empty", "", true);
    CloudPrefs::SetString("a&b=c", "key with query characters", true);
    saveAndWait();
    EXPECT_EQ(stored().at("s"), tricky + ":STRING") << "arrives unchanged";

    CloudPrefs::SetInt("unsaved", 1, true);
    ASSERT_TRUE(reload());
    EXPECT_FALSE(CloudPrefs::HasKey("unsaved", true)) << "a reload drops unsaved changes";
    EXPECT_EQ(CloudPrefs::GetInt("n", true, 0), 5);
    EXPECT_FLOAT_EQ(CloudPrefs::GetFloat("f", true, 0.0f), -0.125f);
    EXPECT_EQ(CloudPrefs::GetString("s", true, ""), tricky);
    // The default "none" tells a stored empty string from a missing key. The request leaves out an
    // empty value, so the script has to store a missing value parameter as "".
    EXPECT_EQ(CloudPrefs::GetString("empty", true, "none"), "");
    EXPECT_EQ(CloudPrefs::GetString("a&b=c", true, ""), "key with query characters");
    EXPECT_EQ(CloudPrefs::GetInt("s", true, -1), -1) << "a string read as int is the default";
    EXPECT_EQ(CloudPrefs::GetString("n", true, "d"), "d");
    EXPECT_EQ(CloudPrefs::GetInt("n", false, -2), -2) << "the local store is another store";
    CloudPrefs::SetString("s", "local", false);
    EXPECT_EQ(CloudPrefs::GetString("s", "d"), "local") << "two arguments: the local store";
    EXPECT_EQ(CloudPrefs::GetString("s", true, "d"), tricky);
}

TEST_F(CloudPrefsTest, EachInstallationSeesOnlyItsOwnEntries) {
    CloudPrefs::SetInt("mine", 1, true);
    saveAndWait();
    const std::string first = CloudPrefs::uID();
    // Another installation: a fresh store, so a fresh id.
    prefs::installStore(prefs::PreferenceStore::open(""));
    // Forgets the id held in memory so that the next uID() makes one for the new store. The
    // saveAndWait below still depends on the listener added in SetUp, so the reset must leave that
    // in place.
    CloudPrefs::resetForTests();
    ASSERT_NE(CloudPrefs::uID(), first);
    ASSERT_TRUE(reload());
    EXPECT_TRUE(CloudPrefs::buffer().empty());
    CloudPrefs::DeleteAll(true);
    saveAndWait();
    // stored() would look up the current id, so the first installation's row is counted with its
    // own query.
    auto rows = server_.modules().storage()->execute("SELECT COUNT(*) FROM cloudprefs_values WHERE uid = ?", {first});
    EXPECT_EQ(server::sqlInt(rows.rows.at(0).at(0)), 1) << "DALL of the other id left this one alone";
}

TEST_F(CloudPrefsTest, UidIsAVersion4UuidMadeOnceAndStored) {
    const std::string id = CloudPrefs::uID();
    // The fixed 4 is the version digit; [89ab] is the digit whose top two bits are the variant,
    // binary 10.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
    EXPECT_EQ(prefs::store().getString(core::keys::kCloudPrefsUID), id);
    CloudPrefs::resetForTests();
    EXPECT_EQ(CloudPrefs::uID(), id) << "read back from the store";
    std::set<std::string> many;
    for (int i = 0; i < 200; ++i) many.insert(cloudprefs::makeUuidV4());
    EXPECT_EQ(many.size(), 200u);
}

TEST_F(CloudPrefsTest, RequestAddressEncodesEveryValueAndLeavesOutEmptyOnes) {
    // A fixed address and password let the whole request be compared as text. The uid needs no
    // encoding, since it consists of hex digits and hyphens.
    connector_->webServiceUrl = "http://h/cp/";
    connector_->password = "p&w=1";
    const std::string uid = "&uid=" + CloudPrefs::uID();
    EXPECT_EQ(connector_->requestUrl(QueryType::SVAL, "k y", "", "INT"),
              "http://h/cp/?pass=p%26w%3D1&action=SVAL" + uid + "&key=k%20y&type=INT")
        << "an empty value sends no value parameter";
    EXPECT_EQ(connector_->requestUrl(QueryType::UPDT, "", "", ""), "http://h/cp/?pass=p%26w%3D1&action=UPDT" + uid);
    // Unreserved characters stay as they are and the rest is encoded byte by byte, so the two
    // bytes of ü give two escapes. The NUL case passes its length, because a plain literal would
    // end at the NUL.
    const std::pair<std::string, std::string> encodings[] = {
        {"AZaz09-._~", "AZaz09-._~"}, {"a b", "a%20b"}, {"+&=?#/%", "%2B%26%3D%3F%23%2F%25"},
        {"\xC3\xBC", "%C3%BC"},       {std::string("\0x", 2), "%00x"}};
    for (const auto& [text, encoded] : encodings) EXPECT_EQ(cloudprefs::percentEncode(text), encoded) << text;
}

TEST_F(CloudPrefsTest, FailuresReachListenersWithTheErrorPrefixAndStatusesHideTheQuery) {
    std::vector<std::string> logged;
    const int sink = engine::log::addSink([&](engine::log::Level, std::string_view line) { logged.emplace_back(line); });
    connector_->debugMode = true;
    // Kept before the test replaces it with a wrong one, so the log can be searched for the real
    // password at the end.
    const std::string password = connector_->password;

    // Unreachable: nothing listens on the port.
    connector_->webServiceUrl = "http://127.0.0.1:1/cloudprefs/";
    std::string error;
    CloudPrefs::connectionError.addListener([&](std::string e) { error = e; });
    CloudPrefs::UpdateFromCloud();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers_[0].text.rfind("PRFSCLD_ERROR.", 0), 0u) << answers_[0].text;
    EXPECT_EQ(CloudPrefsConnector::GetErrorString(), "PRFSCLD_ERROR.");
    EXPECT_FALSE(error.empty());
    // The prefix "PRFSCLD_ERROR." is 14 characters long.
    EXPECT_EQ(error, answers_[0].text.substr(14)) << "the error without its prefix";

    // A wrong password: the script refuses, stores nothing.
    connector_->webServiceUrl = core::settings().services.cloudPrefsUrl;
    connector_->password = "guess";
    CloudPrefs::SetInt("k", 1, true);
    CloudPrefs::Save(true);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(answers_[1].text, "PRFSCLD_ERROR.HTTP 403");
    EXPECT_TRUE(stored().empty());

    // Actions nobody sends are refused before any request.
    connector_->SendQuery(QueryType::HKEY, "k");
    EXPECT_EQ(connector_->currentStatus, "Unrecognized query.");
    // Gives a request that was sent by mistake the chance to be answered; the count must stay at
    // the two earlier failures.
    engine_.runFrames(5);
    EXPECT_EQ(answers_.size(), 2u);

    engine::log::removeSink(sink);
    // With nothing logged, the loop below would pass without having checked a line.
    ASSERT_FALSE(logged.empty());
    for (const std::string& line : logged) {
        EXPECT_EQ(line.find("pass="), std::string::npos) << line;
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
}

TEST_F(CloudPrefsTest, TimeOutIsCountedInFrameTime) {
    // A server that accepts connections and never answers.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    // The port stays 0, so the system picks a free one at bind and getsockname reads it back.
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The kernel completes connections for a listening socket even though accept is not called, so
    // the client connects and then waits for a response.
    ASSERT_EQ(::listen(listener, 8), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    connector_->webServiceUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/cloudprefs/";

    connector_->SendQuery(QueryType::UPDT);
    // Runs 59 frames of one second each. The next frame brings the total to 60 s and must trigger
    // the time-out.
    for (int second = 1; second < 60; ++second) engine_.runFrame(1.0);
    EXPECT_TRUE(answers_.empty()) << "59 s of frame time: still waiting; " << (answers_.empty() ? "" : answers_[0].text);
    engine_.runFrame(1.0);
    ASSERT_EQ(answers_.size(), 1u) << "60 s of frame time, a fraction of that in real time";
    EXPECT_EQ(answers_[0].text, "PRFSCLD_ERROR.Operation time out, connection aborted.");
    EXPECT_EQ(connector_->currentStatus, "Response from server: \nPRFSCLD_ERROR.Operation time out, connection aborted.");
    ::close(listener);
}

TEST_F(CloudPrefsTest, TheScriptRefusesBadQueriesAndTakesSqlAsData) {
    // Works without the connector, which makes it possible to send queries the connector would
    // refuse or build differently.
    http::Client raw;
    const std::string pass = remote::clientSecrets().cloudPrefsPassword;
    auto get = [&](const std::string& query) {
        auto r = raw.get(server_.url(server::kCloudPrefsPath) + "?" + query);
        EXPECT_TRUE(raw.wait(*r, 20.0));
        return r;
    };
    // Each query has one thing wrong: no password, an action the script does not serve, no uid, an
    // unknown type, no key, and a value one byte over the limit.
    const std::pair<std::string, long> refused[] = {
        {"action=UPDT&uid=u", 403},
        {"pass=" + pass + "&action=GVAL&uid=u&key=k", 400},
        {"pass=" + pass + "&action=UPDT", 400},
        {"pass=" + pass + "&action=SVAL&uid=u&key=k&value=1&type=DOUBLE", 400},
        {"pass=" + pass + "&action=SVAL&uid=u&value=1&type=INT", 400},
        {"pass=" + pass + "&action=SVAL&uid=u&key=k&type=INT&value=" + std::string(server::kCloudPrefsMaxValue + 1, 'v'), 413},
    };
    for (const auto& [query, status] : refused) EXPECT_EQ(get(query)->status(), status) << query;

    const std::string sql = cloudprefs::percentEncode("x' OR '1'='1");
    ASSERT_EQ(get("pass=" + pass + "&action=SVAL&uid=" + sql + "&key=" + sql + "&value=" + sql + "&type=string")->status(), 200);
    // A second owner's row. If the quoted text ran as SQL, its OR condition would match this row
    // too and the list below would hold two entries.
    ASSERT_EQ(get("pass=" + pass + "&action=SVAL&uid=other&key=k&value=1&type=INT")->status(), 200);
    auto list = get("pass=" + pass + "&action=UPDT&uid=" + sql);
    ASSERT_EQ(list->status(), 200);
    // The type was sent in lower case and is listed as STRING, so the script normalises it.
    EXPECT_EQ(list->body(), R"([{"key":"x' OR '1'='1","type":"STRING","value":"x' OR '1'='1"}])");
}

TEST_F(CloudPrefsTest, SmallExampleSetsTheTenTestKeysOnTheScript) {
    std::vector<std::string> logged;
    const int sink = engine::log::addSink([&](engine::log::Level, std::string_view line) { logged.emplace_back(line); });
    engine_.createObject("demo").addComponent<SmallExample>();
    // Waits for the rows on the server rather than for answers, since the component sends its
    // queries by itself while frames run.
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] { return stored().size() == 10; }));
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(stored().at("TestKey" + std::to_string(i)), "2:INT");
    EXPECT_NE(std::find(logged.begin(), logged.end(), "CloudPrefs TestKey10 = 2"), logged.end());

    // Nothing listens on this port, so a second component takes the error path and must log the
    // failure.
    connector_->webServiceUrl = "http://127.0.0.1:1/cloudprefs/";
    engine_.createObject("demo2").addComponent<SmallExample>();
    ASSERT_TRUE(testutil::runFramesUntil(engine_, [&] {
        return std::any_of(logged.begin(), logged.end(),
                           [](const std::string& l) { return l.rfind("CloudPrefs Connection Error: ", 0) == 0; });
    }));
    engine::log::removeSink(sink);
}

}  // namespace
