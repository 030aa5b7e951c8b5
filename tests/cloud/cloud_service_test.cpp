// The cloud-save service as the save-game client speaks to it: real server
// on loopback, real HTTP forms.
#include "platform/http/HttpClient.h"
#include "remote/ClientSecrets.h"
#include "server/CloudPrefsModule.h"
#include "server/CloudSaveModule.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using nlohmann::json;

// Posts forms straight to the service, with no manager or provider in between. Each test has a new
// fixture and so a new server, and the row counts below rely on the tables starting out empty.
class CloudSaveService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started());
        secret_ = server_.modules().secrets()->get(server::kCloudSaveSecretName);
    }

    // A complete load form for the account named by user and id. For a save, data-value still has
    // to be appended, as save() does.
    http::FormFields form(const std::string& user, const std::string& id, const std::string& action,
                          const std::string& key) const {
        return {{"secret-key", secret_}, {"username", user}, {"password", id}, {"create-account", ""},
                {"action", action},      {"data-key", key}};
    }
    // Waits for the answer, so callers can read status and body at once. It uses EXPECT because
    // the ASSERT macros return without a value and do not compile in a function that returns one.
    http::RequestPtr post(const http::FormFields& fields) {
        auto request = client_.postForm(server_.url(server::kCloudSavePath), fields);
        EXPECT_TRUE(client_.wait(*request, 20.0));
        return request;
    }
    http::RequestPtr save(const std::string& user, const std::string& id, const std::string& key,
                          const std::string& value) {
        auto fields = form(user, id, "save", key);
        fields.emplace_back("data-value", value);
        return post(fields);
    }
    // The stored text, or null.
    json load(const std::string& user, const std::string& id, const std::string& key) {
        // Three results must stay apart: null when nothing is saved, "" when an empty text is
        // saved, and "not json" when the body is no JSON object. Parsing with exceptions turned
        // off gives a discarded value on bad input, which is_object() then rejects.
        auto request = post(form(user, id, "load", key));
        EXPECT_EQ(request->status(), 200) << request->body();
        const json answer = json::parse(request->body(), nullptr, false);
        return answer.is_object() ? answer.value("value", json()) : json("not json");
    }
    // Picks the code out of an answer shaped like {"error": {"code": "no_account"}}. It returns an
    // empty text when there is no such object, so a comparison with an expected code fails instead
    // of throwing.
    static std::string errorCode(const http::RequestPtr& r) {
        const json answer = json::parse(r->body(), nullptr, false);
        return answer.is_object() && answer.contains("error") ? answer["error"].value("code", "") : "";
    }

    testutil::TestServer server_;
    http::Client client_;
    std::string secret_;
};

// Four saves go to three keys. The second bpoints replaces the first, so 125 is read back and
// three rows remain instead of four.
TEST_F(CloudSaveService, StoresOneValuePerIdentifierAndAnswersNullForNone) {
    EXPECT_EQ(load("ana", "g-1", "bpoints"), json()) << "nothing saved yet: null, not an error";
    const std::string inventory = "AQEAAAAAAAAA";
    ASSERT_EQ(save("ana", "g-1", "bpoints", "120")->status(), 200);
    ASSERT_EQ(save("ana", "g-1", "bpoints", "125")->status(), 200);
    ASSERT_EQ(save("ana", "g-1", "knives_slotsID", inventory)->status(), 200);
    ASSERT_EQ(save("ana", "g-1", "empty", "")->status(), 200);
    EXPECT_EQ(load("ana", "g-1", "bpoints"), "125");
    EXPECT_EQ(load("ana", "g-1", "knives_slotsID"), inventory);
    EXPECT_EQ(load("ana", "g-1", "empty"), "") << "an empty text is a value, not a missing one";
    auto rows = server_.modules().storage()->execute("SELECT COUNT(*) FROM cloudsave_values");
    EXPECT_EQ(server::sqlInt(rows.rows.at(0).at(0)), 3);
}

TEST_F(CloudSaveService, AccountsAreTheIdAndNeverSeeEachOther) {
    ASSERT_EQ(save("ana", "g-1", "bpoints", "10")->status(), 200);
    EXPECT_EQ(load("bob", "g-2", "bpoints"), json());
    EXPECT_EQ(load("ana", "g-2", "bpoints"), json()) << "same name, other id: another account";
    EXPECT_EQ(load("anna", "g-1", "bpoints"), "10") << "same id, other name: the same account, renamed";
    ASSERT_EQ(save("bob", "g-2", "bpoints", "99")->status(), 200);
    EXPECT_EQ(load("ana", "g-1", "bpoints"), "10") << "bob's save left ana's value alone";
    // The provider's id is a password here: it is nowhere in the database.
    auto* db = server_.modules().storage();
    for (const char* table : {"cloudsave_accounts", "cloudsave_values"}) {
        auto rows = db->execute(std::string("SELECT * FROM ") + table);
        for (const auto& row : rows.rows)
            for (const auto& cell : row) EXPECT_EQ(server::sqlText(cell).find("g-1"), std::string::npos) << table;
    }
}

// Saves made when an account was its name + id (an older server) are found
// by that pair and move to the id's account, so a later rename keeps them.
TEST_F(CloudSaveService, SavesUnderTheOldNameAndIdKeyAreCarriedOver) {
    auto* db = server_.modules().storage();
    const std::string old = server::cloudSaveLegacyAccountKey(
        server_.modules().secrets()->get(server::kCloudSaveAccountKeyName), "ana", "g-1");
    ASSERT_TRUE(db->execute("INSERT INTO cloudsave_accounts (account_key, username, created_at) VALUES (?, 'ana', 1)",
                            {old})
                    .ok);
    for (const auto& [key, value] : {std::pair{"bpoints", "555"}, std::pair{"rank", "12"}})
        ASSERT_TRUE(db->execute("INSERT INTO cloudsave_values (account_key, data_key, data_value, updated_at) "
                                "VALUES (?, ?, ?, 1)",
                                {old, std::string(key), std::string(value)})
                        .ok);
    EXPECT_EQ(load("bob", "g-1", "bpoints"), json()) << "only the pair finds the old save";
    EXPECT_EQ(load("ana", "g-1", "bpoints"), "555");
    EXPECT_EQ(load("anna", "g-1", "rank"), "12") << "moved: a rename keeps it";
    const auto left = db->execute("SELECT COUNT(*) FROM cloudsave_values WHERE account_key = ?", {old});
    EXPECT_EQ(server::sqlInt(left.rows.at(0).at(0)), 0);
}

TEST_F(CloudSaveService, RefusesBadFormsWithClearAnswersAndStoresNothing) {
    // Both helpers start from a complete save form and change a single field, by removing it here
    // or replacing its value in the next one. A refusal can therefore be put down to that field.
    auto without = [&](const std::string& field) {
        auto f = form("ana", "g-1", "save", "bpoints");
        f.emplace_back("data-value", "1");
        std::erase_if(f, [&](const auto& p) { return p.first == field; });
        return f;
    };
    auto with = [&](const std::string& field, const std::string& value) {
        auto f = form("ana", "g-1", "save", "bpoints");
        f.emplace_back("data-value", "1");
        for (auto& p : f)
            if (p.first == field) p.second = value;
        return f;
    };
    struct Case {
        const char* what;
        http::FormFields fields;
        long status;
        const char* code;
    };
    // A secret that is present but wrong, even an empty one, gives 403, whereas a field that is
    // absent gives 400. The oversize value is one byte above the limit, which checks the boundary
    // itself, and the byte 0xff cannot occur in UTF-8.
    const Case cases[] = {
        {"wrong secret", with("secret-key", secret_ + "0"), 403, "wrong_secret"},
        {"empty secret", with("secret-key", ""), 403, "wrong_secret"},
        {"no secret", without("secret-key"), 400, "missing_field"},
        {"no username", without("username"), 400, "missing_field"},
        {"no password", without("password"), 400, "missing_field"},
        {"no action", without("action"), 400, "missing_field"},
        {"no data-key", without("data-key"), 400, "missing_field"},
        {"no data-value", without("data-value"), 400, "missing_field"},
        {"unknown action", with("action", "delete"), 400, "unknown_action"},
        {"key with a space", with("data-key", "b points"), 400, "bad_key"},
        {"oversize value", with("data-value", std::string(server::kCloudSaveMaxValue + 1, '7')), 413, "value_too_large"},
        {"value not UTF-8", with("data-value", "\xff\xfe"), 400, "bad_value"},
    };
    for (const Case& c : cases) {
        auto r = post(c.fields);
        EXPECT_EQ(r->status(), c.status) << c.what << ": " << r->body();
        EXPECT_EQ(errorCode(r), c.code) << c.what;
    }
    // Counted once after all the cases, so a single refused form that still left a value behind
    // would show here.
    auto rows = server_.modules().storage()->execute("SELECT COUNT(*) FROM cloudsave_values");
    EXPECT_EQ(server::sqlInt(rows.rows.at(0).at(0)), 0);
}

// The same form is posted twice. First the account is unknown and the answer is 404; then save(),
// whose form does carry create-account, makes the account, and the unchanged form gets 200. The
// field is sent with an empty value, so its presence is what counts.
TEST_F(CloudSaveService, WithoutCreateAccountAnUnknownAccountIsRefused) {
    auto f = form("ana", "g-1", "load", "bpoints");
    std::erase_if(f, [](const auto& p) { return p.first == "create-account"; });
    auto r = post(f);
    EXPECT_EQ(r->status(), 404);
    EXPECT_EQ(errorCode(r), "no_account");
    ASSERT_EQ(save("ana", "g-1", "bpoints", "3")->status(), 200);
    r = post(f);
    EXPECT_EQ(r->status(), 200) << "the account exists now";
}

TEST_F(CloudSaveService, SqlTextInAnyFieldIsStoredAsData) {
    // The quote would close a text literal if the service pasted fields into its SQL, and the rest
    // would then empty the table. It is used as name, id and value at once, and ana's row is there
    // to show that other data is unaffected.
    const std::string nasty = "x'); DELETE FROM cloudsave_values; --";
    ASSERT_EQ(save(nasty, nasty, "bpoints", nasty)->status(), 200);
    ASSERT_EQ(save("ana", "g-1", "bpoints", "1")->status(), 200);
    EXPECT_EQ(load(nasty, nasty, "bpoints"), nasty);
    EXPECT_EQ(load("ana", "g-1", "bpoints"), "1");
}

TEST_F(CloudSaveService, TheClientReadsTheKeysItsBuiltInServerWrote) {
    // The environment takes precedence over the file, as the second half of this test shows, so
    // variables set on the machine running it have to go first.
    unsetenv("AIRSTRAFE_CLOUD_SAVE_KEY");
    unsetenv("AIRSTRAFE_CLOUD_PREFS_PASSWORD");
    remote::loadClientSecrets(server_.dataDir().string());
    EXPECT_EQ(remote::clientSecrets().cloudSaveKey, secret_);
    EXPECT_EQ(remote::clientSecrets().cloudPrefsPassword,
              server_.modules().secrets()->get(server::kCloudPrefsPasswordName));

    // The same data folder is loaded again with the variable set, so the file still holds the
    // server's key and the changed result can come from the environment alone. The variable is
    // removed right after, before the folder without secrets is tried.
    setenv("AIRSTRAFE_CLOUD_SAVE_KEY", "from-the-environment", 1);
    remote::loadClientSecrets(server_.dataDir().string());
    EXPECT_EQ(remote::clientSecrets().cloudSaveKey, "from-the-environment");
    unsetenv("AIRSTRAFE_CLOUD_SAVE_KEY");

    testutil::TempFolder empty;
    remote::loadClientSecrets(empty.path().string());
    EXPECT_TRUE(remote::clientSecrets().cloudSaveKey.empty()) << "no file: no key, and the service refuses";
    // The loaded secrets are shared by the whole process, so they are reset here to keep them from
    // reaching later tests.
    remote::clientSecrets() = {};
}

}  // namespace
