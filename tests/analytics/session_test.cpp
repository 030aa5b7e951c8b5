// The game's own wiring: a client session with no server configured starts
// the built-in backend, and reports queued by game code reach its intake
// through the session's SDK.
#include "analytics/AnalyticsQueue.h"
#include "analytics/ServerAnalyticsSdk.h"
#include "app/ClientSession.h"
#include "core/Settings.h"
#include "platform/http/HttpClient.h"
#include "tests/core/Isolation.h"
#include "server/ServerSecrets.h"
#include "tests/server/TestServer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

TEST(AnalyticsSession, ReportsReachTheBuiltInServer) {
    testutil::Isolated iso;
    analytics::AnalyticsQueue::reset();
    app::SessionOptions options;
    options.storePath = iso.storePath();
    options.dataDir = iso.dir().file("data");
    options.downloadConfig = false;
    app::ClientSession session(options);
    std::string error;
    ASSERT_TRUE(session.open(error)) << error;
    auto* sdk = dynamic_cast<analytics::ServerAnalyticsSdk*>(analytics::sdk());
    ASSERT_NE(sdk, nullptr);

    analytics::AnalyticsQueue::Event("Shop", "TryBuyCase", "Knife:1");
    analytics::AnalyticsQueue::Event("Shop", "BuyCase", "Knife:1");
    engine::Engine& e = session.engine();
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return analytics::AnalyticsQueue::Queue.empty() && sdk->pending() == 0; }));

    server::ServerSecrets secrets;
    std::string secretsError;
    ASSERT_TRUE(secrets.open(options.dataDir, secretsError)) << secretsError;
    http::Options withToken;
    withToken.headers = {{"Authorization", "Bearer " + secrets.get(server::kOperatorTokenName)}};
    auto request = http::Client::current()->get(core::settings().services.analyticsUrl + "summary", withToken);
    ASSERT_TRUE(testutil::runFramesUntil(e, [&] { return request->done(); }));
    const auto summary = nlohmann::json::parse(request->body(), nullptr, false);
    EXPECT_EQ(summary["events"]["Shop"], 2) << request->body();
    session.close();
    EXPECT_EQ(analytics::sdk(), nullptr);
    analytics::AnalyticsQueue::reset();
}
