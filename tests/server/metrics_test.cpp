// /metrics, /ready and the metrics registry, over real HTTP on loopback.
#include "server/metrics/Metrics.h"
#include "platform/http/HttpClient.h"
#include "server/metrics/MetricsModule.h"
#include "tests/server/TestServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <sstream>

namespace {

using server::MetricsAccess;
using server::metrics::Registry;

// The value of the sample that starts with `series` (name and labels as
// written), or nothing.
std::optional<double> sample(const std::string& text, const std::string& series) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
    return std::nullopt;
}

TEST(MetricsRegistry, RendersCountersHistogramsAndWatchedFiguresInTheTextFormat) {
    Registry r;
    r.counter("t_requests_total", "Requests", {{"route", "/a"}, {"path", "x\"y\\z\nw"}}).add(3);
    auto& h = r.histogram("t_seconds", "Latency", {{"route", "/a"}});
    for (double s : {0.0007, 0.2, 20.0}) h.observe(s);
    auto one = r.gauge("t_open", "Open things", [] { return 2.0; });
    std::optional<server::metrics::GaugeHandle> two = r.gauge("t_open", "Open things", [] { return 5.0; });

    const std::string text = r.render();
    EXPECT_NE(text.find("# HELP t_requests_total Requests\n# TYPE t_requests_total counter\n"),
              std::string::npos);
    EXPECT_EQ(sample(text, R"(t_requests_total{route="/a",path="x\"y\\z\nw"})"), 3) << text;
    EXPECT_NE(text.find("# TYPE t_seconds histogram\n"), std::string::npos);
    // Buckets are cumulative and end with +Inf, which equals the count.
    EXPECT_EQ(sample(text, R"(t_seconds_bucket{route="/a",le="0.0005"})"), 0) << text;
    EXPECT_EQ(sample(text, R"(t_seconds_bucket{route="/a",le="0.001"})"), 1);
    EXPECT_EQ(sample(text, R"(t_seconds_bucket{route="/a",le="0.25"})"), 2);
    EXPECT_EQ(sample(text, R"(t_seconds_bucket{route="/a",le="10"})"), 2);
    EXPECT_EQ(sample(text, R"(t_seconds_bucket{route="/a",le="+Inf"})"), 3);
    EXPECT_EQ(sample(text, R"(t_seconds_count{route="/a"})"), 3);
    EXPECT_NEAR(*sample(text, R"(t_seconds_sum{route="/a"})"), 20.2007, 1e-6);
    EXPECT_EQ(sample(text, "t_open"), 7) << "two owners of one series add up";

    two.reset();
    EXPECT_EQ(sample(r.render(), "t_open"), 2) << "a gone owner is no longer read";
}

TEST(MetricsAccess, LoopbackTokenAndOff) {
    MetricsAccess loopback;
    MetricsAccess token{MetricsAccess::Mode::Token, "0123456789abcdef"};
    MetricsAccess off{MetricsAccess::Mode::Off, ""};
    struct Case {
        const MetricsAccess& access;
        const char* addr;
        const char* authorization;
        bool allowed;
    } cases[] = {
        {loopback, "127.0.0.1", "", true},
        {loopback, "127.3.4.5", "", true},
        {loopback, "::1", "", true},
        {loopback, "::ffff:127.0.0.1", "", true},
        {loopback, "203.0.113.7", "", false},
        {loopback, "::ffff:203.0.113.7", "", false},
        {loopback, "1127.0.0.1", "", false},
        {token, "203.0.113.7", "Bearer 0123456789abcdef", true},
        {token, "127.0.0.1", "", false},
        {token, "203.0.113.7", "Bearer 0123456789abcdeF", false},
        {token, "203.0.113.7", "Bearer 0123456789abcdef0", false},
        {token, "203.0.113.7", "0123456789abcdef", false},
        {off, "127.0.0.1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(server::metricsAllowed(c.access, c.addr, c.authorization), c.allowed)
            << c.addr << " / " << c.authorization;
}

TEST(MetricsAccess, BadSettingsStopTheServerWithTheKeyNamed) {
    testutil::TempDir dir;
    const auto file = dir.path() / "server-settings.json";
    const std::pair<const char*, const char*> cases[] = {
        {R"({"metrics": {"access": "everyone"}})", "metrics.access"},
        {R"({"metrics": {"access": "token"}})", "metrics.token"},
        {R"({"metrics": {"access": "token", "token": "short"}})", "metrics.token"},
        {R"({"metrics": {"acess": "off"}})", "metrics.acess"},
    };
    for (const auto& [text, key] : cases) {
        std::ofstream(file) << text;
        MetricsAccess access;
        std::string error;
        EXPECT_FALSE(server::loadMetricsAccess(file, access, error)) << text;
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
    std::ofstream(file) << R"({"metrics": {"access": "token", "token": "0123456789abcdef"}})";
    MetricsAccess access;
    std::string error;
    ASSERT_TRUE(server::loadMetricsAccess(file, access, error)) << error;
    EXPECT_EQ(access.mode, MetricsAccess::Mode::Token);
}

class Metrics : public ::testing::Test {
protected:
    http::RequestPtr fetch(const std::string& path, http::Options options = {}) {
        auto request = client_.get(server_.url(path), options);
        EXPECT_TRUE(client_.wait(*request, 20.0)) << path;
        return request;
    }
    // The server again, with this server-settings.json.
    void restartWith(const std::string& settings) {
        server_.stop();
        std::ofstream(server_.dataDir() / "server-settings.json") << settings;
        server_.start();
    }

    testutil::TestServer server_;
    http::Client client_;
};

TEST_F(Metrics, CountsRequestsByRouteAndStatusWithTheirLatency) {
    const auto before = fetch("/metrics")->body();
    const std::string health = R"(airstrafe_http_requests_total{route="/health",method="GET",status="200"})";
    const std::string unmatched =
        R"(airstrafe_http_requests_total{route="unmatched",method="GET",status="404"})";
    const double healthBefore = sample(before, health).value_or(0),
                 unmatchedBefore = sample(before, unmatched).value_or(0);
    ASSERT_EQ(fetch("/health")->status(), 200);
    ASSERT_EQ(fetch("/health")->status(), 200);
    ASSERT_EQ(fetch("/no/such/path/123")->status(), 404);
    ASSERT_EQ(fetch("/bundles/androidmaps/bhop_eazy")->status(), 200);

    auto r = fetch("/metrics");
    ASSERT_EQ(r->status(), 200);
    EXPECT_NE(r->header("content-type").find("text/plain; version=0.0.4"), std::string::npos);
    const std::string text = r->body();
    EXPECT_EQ(sample(text, health), healthBefore + 2) << text;
    EXPECT_EQ(sample(text, unmatched), unmatchedBefore + 1) << "unknown paths share one series";
    EXPECT_GE(sample(text, R"(airstrafe_http_request_duration_seconds_count{route="/health"})").value_or(0),
              2);
    EXPECT_GE(sample(text, R"(airstrafe_bundle_downloads_total{bundle="bhop_eazy"})").value_or(0), 1);
    EXPECT_GE(
        sample(text, R"(airstrafe_storage_seconds_count{backend="sqlite",kind="statement"})")
            .value_or(
                sample(text, R"(airstrafe_storage_seconds_count{backend="postgresql",kind="statement"})")
                    .value_or(0)),
        1);
    EXPECT_GE(sample(text, "airstrafe_http_open_connections").value_or(0), 1) << "this scrape's own";
    EXPECT_TRUE(sample(text, "airstrafe_http_worker_queue_depth").has_value());
    EXPECT_TRUE(sample(text, "airstrafe_analytics_dropped_events").has_value());
    EXPECT_GT(sample(text, "process_cpu_seconds_total").value_or(0), 0);
}

TEST_F(Metrics, ATokenGuardsThemAndOffRemovesTheRoute) {
    restartWith(R"({"metrics": {"access": "token", "token": "0123456789abcdef"}})");
    auto refused = fetch("/metrics");
    EXPECT_EQ(refused->status(), 401);
    EXPECT_EQ(refused->body().find("airstrafe_"), std::string::npos);
    http::Options withToken;
    withToken.headers = {{"Authorization", "Bearer 0123456789abcdef"}};
    EXPECT_EQ(fetch("/metrics", withToken)->status(), 200);

    restartWith(R"({"metrics": {"access": "off"}})");
    EXPECT_EQ(fetch("/metrics")->status(), 404);
}

TEST_F(Metrics, ReadyChecksStorageAndTheVerifierApartFromHealth) {
    auto ready = fetch("/ready");
    EXPECT_EQ(ready->status(), 200) << ready->body();
    EXPECT_EQ(nlohmann::json::parse(ready->body()),
              nlohmann::json::parse(R"({"status":"ready","checks":{"storage":"ok","verifier":"off"}})"));

    server_.stop();
    server::ModuleOptions proofs;
    proofs.scoreProofs = "required";
    proofs.verifierProgram = "/nonexistent/airstrafe";
    testutil::TestServer proving(proofs);
    auto request = client_.get(proving.url("/ready"));
    ASSERT_TRUE(client_.wait(*request, 20.0));
    EXPECT_EQ(request->status(), 503);
    const auto answer = nlohmann::json::parse(request->body());
    EXPECT_EQ(answer["failed"], "verifier");
    EXPECT_EQ(answer["checks"]["storage"], "ok");
    EXPECT_EQ(answer["checks"]["verifier"].get<std::string>().find("/nonexistent"), std::string::npos)
        << "no path of the machine in a public answer";
    auto health = client_.get(proving.url("/health"));
    ASSERT_TRUE(client_.wait(*health, 20.0));
    EXPECT_EQ(health->status(), 200) << "alive, though not ready";
}

}  // namespace
