// The analytics intake on the real server over loopback: reports the game
// queues arrive through the real SDK; a server that is down for a while
// loses nothing once it is back; the client's bound; malformed and
// oversize batches get a 4xx and change nothing.
#include "analytics/AnalyticsQueue.h"
#include "analytics/ReportFormat.h"
#include "analytics/ServerAnalyticsSdk.h"
#include "platform/http/HttpClient.h"
#include "server/ServerModules.h"
#include "tests/server/TestServer.h"

#include <nlohmann/json.hpp>

#include <limits>

#include <gtest/gtest.h>

using analytics::AnalyticsQueue;
using analytics::ServerAnalyticsSdk;
using nlohmann::json;

namespace {

// The real server modules on a data folder (and database) that survive a
// restart on the same port. Like TestServer, AIRSTRAFE_TEST_STORAGE=postgres
// puts the tables in a fresh PostgreSQL database.
class Backend {
public:
    Backend() {
        const char* kind = std::getenv("AIRSTRAFE_TEST_STORAGE");
        if (kind && std::string(kind) == "postgres") {
            auto& cluster = testutil::PostgresCluster::shared();
            static int count = 0;
            if (cluster.available())
                database_ = cluster.url("analytics" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        }
    }
    bool start() {
        server::ServerOptions options;
        options.dataDir = data_.path().string();
        options.database = database_;
        options.port = port_;
        options.quietRequests = true;
        std::string error;
        const bool ok = modules_.start(options, error);
        EXPECT_TRUE(ok) << error;
        if (ok) port_ = modules_.port();
        return ok;
    }
    void stop() { modules_.stop(); }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string operatorToken() { return modules_.secrets()->get(server::kOperatorTokenName); }

private:
    // Declared before modules_, so it is destroyed after the server modules that keep their files
    // in it.
    testutil::TempFolder data_;
    server::ServerModules modules_;
    std::string database_;
    int port_ = 0;
};

class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        AnalyticsQueue::reset();
        ASSERT_TRUE(backend.start());
    }
    void TearDown() override {
        analytics::setSdk(nullptr);
        AnalyticsQueue::reset();
    }
    ServerAnalyticsSdk& installSdk() {
        auto sdk = std::make_unique<ServerAnalyticsSdk>(e, backend.url("/analytics/"));
        ServerAnalyticsSdk& ref = *sdk;
        analytics::setSdk(std::move(sdk));
        return ref;
    }
    http::RequestPtr finish(http::RequestPtr r) {
        EXPECT_TRUE(testutil::runFramesUntil(e, [&] { return r->done(); }));
        return r;
    }
    http::RequestPtr summaryRequest(const std::string& authorization) {
        http::Options o;
        if (!authorization.empty()) o.headers = {{"Authorization", authorization}};
        return finish(client.get(backend.url("/analytics/summary"), o));
    }
    json summary() {
        http::RequestPtr r = summaryRequest("Bearer " + backend.operatorToken());
        EXPECT_EQ(r->status(), 200) << r->body();
        return json::parse(r->body(), nullptr, false);
    }
    http::RequestPtr postBatch(const std::string& batch) {
        return finish(client.postForm(backend.url("/analytics/reports"), {{analytics::wire::kBatchField, batch}}));
    }

    // The engine comes first so that it is destroyed last, after the client that was built on it.
    engine::Engine e;
    http::Client client{e};
    Backend backend;
};

}  // namespace

TEST_F(IntakeTest, QueuedReportsArriveAndAreSummedPerEventName) {
    ServerAnalyticsSdk& sdk = installSdk();
    AnalyticsQueue& sender = e.createObject("Analytics").addComponent<AnalyticsQueue>();
    sender.SendingTimer = 0.0f;
    AnalyticsQueue::Event("Shop", "TryBuyCase", "Knife:1");
    AnalyticsQueue::Event("Shop", "BuyCase", "Knife:1");
    AnalyticsQueue::Event("Shop", "TryBuyCase", "Elite:5");
    AnalyticsQueue::Error("texture missing", "knife_gold");
    // Both conditions are needed: an empty queue only means that the SDK has taken the records,
    // and pending() must also reach 0 before the summary can be expected to count them.
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return AnalyticsQueue::Queue.empty() && sdk.pending() == 0; }));
    const json s = summary();
    EXPECT_EQ(s["reports"], 4);
    // Events are summed by name alone, whatever their parameters: TryBuyCase twice and BuyCase
    // once make 3 under Shop.
    EXPECT_EQ(s["events"], (json{{"Shop", 3}}));
    EXPECT_EQ(s["errors"], (json{{"texture missing", 1}}));
    EXPECT_EQ(s["dropped"], 0);
}

TEST_F(IntakeTest, ServerDownForAWhileLosesNothingOnceBack) {
    ServerAnalyticsSdk& sdk = installSdk();
    backend.stop();
    // These calls go straight to the SDK, past AnalyticsQueue, so pending() counts them all: 7
    // events and 1 error make 8.
    for (int i = 0; i < 7; ++i) sdk.reportEvent("Shop", {{"BuyCase", "Gloves:" + std::to_string(i)}});
    sdk.reportError("offline", "no route");
    // A few seconds of failed attempts.
    testutil::runFramesUntil(e, [] { return false; }, 3.0);
    EXPECT_EQ(sdk.pending(), 8u);
    ASSERT_TRUE(backend.start());
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return sdk.pending() == 0; }, 60.0));
    const json s = summary();
    // Exactly 8 rules out both a lost report and one stored twice by a repeated attempt.
    EXPECT_EQ(s["reports"], 8);
    EXPECT_EQ(s["events"], (json{{"Shop", 7}}));
    EXPECT_EQ(s["errors"], (json{{"offline", 1}}));
}

TEST_F(IntakeTest, AtTheBoundNewReportsAreDroppedAndTheServerIsTold) {
    ServerAnalyticsSdk& sdk = installSdk();
    backend.stop();
    const std::size_t extra = 5;
    // No frame runs inside this loop, so nothing can leave in the meantime and the two counts
    // below are exact.
    for (std::size_t i = 0; i < ServerAnalyticsSdk::kMaxPending + extra; ++i) sdk.reportEvent("Tick", {{"n", std::to_string(i)}});
    EXPECT_EQ(sdk.pending(), ServerAnalyticsSdk::kMaxPending);
    EXPECT_EQ(sdk.dropped(), extra);
    ASSERT_TRUE(backend.start());
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return sdk.pending() == 0; }, 120.0));
    const json s = summary();
    EXPECT_EQ(s["reports"], ServerAnalyticsSdk::kMaxPending);
    // The client's own count of lost reports reaches the server along with the stored ones, and
    // must be added once, not once per batch.
    EXPECT_EQ(s["dropped"], extra);
}

TEST_F(IntakeTest, MalformedOrOversizeBatchesGet4xxAndChangeNothing) {
    const std::string good =
        R"({"client":"abc","dropped":0,"reports":[{"seq":1,"type":"event","name":"Shop","params":{"BuyCase":"Knife:1"}}]})";
    http::RequestPtr first = postBatch(good);
    ASSERT_EQ(first->status(), 200) << first->body();
    EXPECT_EQ(json::parse(first->body())["stored"], 1);
    // The same batch again (its answer was lost): accepted, not stored twice.
    EXPECT_EQ(json::parse(postBatch(good)->body())["stored"], 0);
    // Taken after the good batch is stored, so one text comparison at the end covers all totals
    // together.
    const std::string before = summary().dump();

    const std::string tooLongName(analytics::wire::kMaxNameBytes + 1, 'x');
    std::string manyReports = R"({"client":"abc","reports":[)";
    // The <= makes one report more than the limit. The seq values start at 100, away from the
    // stored seq 1, so the batch cannot pass for a repeat.
    for (std::size_t i = 0; i <= analytics::wire::kMaxReportsPerBatch; ++i)
        manyReports += (i ? "," : "") + std::string(R"({"seq":)") + std::to_string(100 + i) + R"(,"type":"event","name":"n"})";
    manyReports += "]}";
    // The reports in these batches avoid seq 1 on purpose: one wrongly accepted under that number
    // would count as a repeat and leave the summary unchanged, hiding the mistake.
    const std::string bad[] = {
        "not json",
        "[]",
        R"({"reports":[]})",
        R"({"client":"a b","reports":[]})",
        R"({"client":"abc","reports":{}})",
        R"({"client":"abc","dropped":-1,"reports":[]})",
        R"({"client":"abc","reports":[{"seq":2,"type":"metric","name":"Shop"}]})",
        R"({"client":"abc","reports":[{"seq":-2,"type":"event","name":"Shop"}]})",
        R"({"client":"abc","reports":[{"seq":2,"type":"event","name":""}]})",
        R"({"client":"abc","reports":[{"seq":2,"type":"event","name":"Shop","params":{"k":5}}]})",
        R"({"client":"abc","reports":[{"seq":2,"type":"event","name":")" + tooLongName + R"("}]})",
        // One bad report spoils the whole batch: the good one before it is not stored either.
        R"({"client":"abc","reports":[{"seq":3,"type":"event","name":"Shop"},{"seq":4,"type":"event"}]})",
        manyReports,
    };
    for (const std::string& batch : bad) {
        SCOPED_TRACE(batch.substr(0, 120));
        http::RequestPtr r = postBatch(batch);
        EXPECT_EQ(r->status(), 400);
        const json answer = json::parse(r->body(), nullptr, false);
        EXPECT_TRUE(answer.contains("error") && answer["error"].contains("code")) << r->body();
    }
    EXPECT_EQ(finish(client.postForm(backend.url("/analytics/reports"), {{"other", "1"}}))->status(), 400);
    // This text is not JSON either, which alone would give 400. The 413 shows that the size is
    // judged before the content.
    const std::string huge(analytics::wire::kMaxBodyBytes + 1, 'a');
    EXPECT_EQ(postBatch(huge)->status(), 413);
    EXPECT_EQ(summary().dump(), before);
}

// Counts a client sends may be any 64-bit number: the sums saturate instead
// of overflowing (two such batches once broke the summary for good).
TEST_F(IntakeTest, HugeDroppedCountsSaturateTheSummary) {
    for (const char* id : {"one", "two"})
        ASSERT_EQ(postBatch(R"({"client":")" + std::string(id) + R"(","dropped":9223372036854775807,"reports":[]})")->status(),
                  200);
    const json s = summary();
    EXPECT_EQ(s["dropped"], std::numeric_limits<std::int64_t>::max());
}

// The summary is the operator's: no token or a wrong one gets 401.
TEST_F(IntakeTest, TheSummaryWantsTheOperatorToken) {
    for (const std::string& authorization : {std::string(), std::string("Bearer wrong"), backend.operatorToken()}) {
        SCOPED_TRACE(authorization);
        http::RequestPtr r = summaryRequest(authorization);
        EXPECT_EQ(r->status(), 401) << r->body();
    }
    EXPECT_EQ(summaryRequest("Bearer " + backend.operatorToken())->status(), 200);
}
