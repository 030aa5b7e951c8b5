// What one address or one account may make the storage keep, on the real
// server: new cloud-save accounts, new cloud-pref user ids and analytics
// reports per address an hour (429 past it, other addresses unaffected),
// reports kept per client, and old reports aged out at start.
#include "server/AnalyticsModule.h"
#include "server/CloudPrefsModule.h"
#include "server/CloudSaveModule.h"
#include "server/Quotas.h"
#include "tests/server/RawHttpClient.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using testutil::RawHttpClient;

class Quotas : public ::testing::Test {
protected:
    void SetUp() override {
        server_.stop();
        std::ofstream(server_.dataDir() / "server-settings.json")
            << R"({"quotas": {"cloud_save_new_accounts_per_address_per_hour": 3,
                              "cloud_prefs_new_uids_per_address_per_hour": 3,
                              "analytics_reports_per_address_per_hour": 10,
                              "analytics_reports_per_client": 4}})";
        server_.start();
        ASSERT_TRUE(server_.started());
    }
    RawHttpClient::Answer send(const std::string& request, const char* from) {
        RawHttpClient c(server_.modules().port(), from);
        c.send(request);
        return c.read(false, 10);
    }
    RawHttpClient::Answer post(const std::string& path, const std::string& form, const char* from = "127.0.0.1") {
        return send("POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                    "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form, from);
    }
    std::string secret(const char* name) { return server_.modules().secrets()->get(name); }
    int cloudSave(const std::string& id, const char* from = "127.0.0.1") {
        return post(server::kCloudSavePath, "secret-key=" + secret(server::kCloudSaveSecretName) + "&username=u&password=" +
                                                id + "&create-account=&action=save&data-key=bpoints&data-value=1",
                    from)
            .status;
    }
    int cloudPref(const std::string& uid, const std::string& key, const char* from = "127.0.0.1") {
        return send(std::string("GET ") + server::kCloudPrefsPath + "?pass=" + secret(server::kCloudPrefsPasswordName) +
                        "&action=SVAL&uid=" + uid + "&key=" + key + "&value=1&type=INT HTTP/1.1\r\nHost: x\r\n\r\n",
                    from)
            .status;
    }
    RawHttpClient::Answer reports(const std::string& client, int first, int count, const char* from = "127.0.0.1") {
        std::string batch = R"({"client":")" + client + R"(","reports":[)";
        for (int i = 0; i < count; ++i)
            batch += (i ? "," : "") + std::string(R"({"seq":)") + std::to_string(first + i) + R"(,"type":"event","name":"n"})";
        batch += "]}";
        std::string encoded;
        for (char ch : batch) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            const auto c = static_cast<unsigned char>(ch);
            if (std::isalnum(c)) {
                encoded.push_back(ch);
            } else {
                encoded += '%';
                encoded.push_back(kHex[c >> 4]);
                encoded.push_back(kHex[c & 15]);
            }
        }
        return post(server::AnalyticsModule::kReportsRoute, "batch=" + encoded, from);
    }
    std::int64_t rows(const std::string& sql) {
        const auto r = server_.modules().storage()->execute(sql);
        return r.ok ? server::sqlInt(r.rows.at(0).at(0)) : -1;
    }

    testutil::TestServer server_;
};

TEST_F(Quotas, NewIdentitiesPerAddressAreCappedAndKnownOnesGoOn) {
    struct Service {
        const char* what;
        std::function<int(const std::string& id, const char* from)> newIdentity;
    };
    const Service services[] = {
        {"cloud save accounts", [&](const std::string& id, const char* from) { return cloudSave(id, from); }},
        {"cloud pref uids", [&](const std::string& id, const char* from) { return cloudPref(id, "k", from); }},
    };
    for (const Service& s : services) {
        SCOPED_TRACE(s.what);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s.newIdentity("id" + std::to_string(i), "127.0.0.1"), 200);
        EXPECT_EQ(s.newIdentity("id3", "127.0.0.1"), 429) << "a fourth new one within the hour";
        EXPECT_EQ(s.newIdentity("id0", "127.0.0.1"), 200) << "a known one goes on";
        EXPECT_EQ(s.newIdentity("id3", "127.0.0.2"), 200) << "another address has its own quota";
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM cloudsave_accounts"), 4);
    EXPECT_EQ(cloudPref("id0", "another", "127.0.0.1"), 200) << "more keys of a known uid are no new uid";
    EXPECT_EQ(rows("SELECT COUNT(DISTINCT uid) FROM cloudprefs_values"), 4);
}

TEST_F(Quotas, AnalyticsReportsArePerAddressAndKeptPerClientUpToTheirQuota) {
    const auto first = reports("alpha", 1, 6);
    EXPECT_EQ(first.status, 200) << first.body;
    EXPECT_NE(first.body.find("\"stored\":4"), std::string::npos) << first.body;
    EXPECT_EQ(reports("beta", 1, 4).status, 200);
    const auto over = reports("gamma", 1, 1);
    EXPECT_EQ(over.status, 429) << "11 reports from one address within the hour";
    EXPECT_NE(over.body.find("quota"), std::string::npos);
    EXPECT_EQ(reports("gamma", 1, 1, "127.0.0.2").status, 200);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM analytics_reports"), 9);
}

TEST_F(Quotas, OldAnalyticsReportsAreAgedOut) {
    auto* db = server_.modules().storage();
    ASSERT_TRUE(db->execute("INSERT INTO analytics_reports (client, seq, kind, name, params, received_at) "
                            "VALUES ('old', 1, 'event', 'n', '{}', 1000), ('new', 1, 'event', 'n', '{}', ?)",
                            {static_cast<std::int64_t>(std::time(nullptr))})
                    .ok);
    server_.stop();
    server_.start();
    ASSERT_TRUE(server_.started());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM analytics_reports WHERE client = 'old'"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM analytics_reports WHERE client = 'new'"), 1);
}

TEST(QuotaSettings, BadKeysAndValuesAreRefusedWithTheirName) {
    testutil::TempFolder folder;
    const auto file = folder.path() / "server-settings.json";
    for (const char* text : {R"({"quotas": {"cloud_save_new_accounts": 1}})",
                             R"({"quotas": {"analytics_keep_days": 0}})", R"({"quotas": {"analytics_keep_days": 1.5}})"}) {
        std::ofstream(file) << text;
        server::QuotaSettings q;
        std::string error;
        EXPECT_FALSE(server::loadQuotaSettings(file, q, error)) << text;
        EXPECT_NE(error.find("quotas."), std::string::npos) << error;
    }
}

}  // namespace
