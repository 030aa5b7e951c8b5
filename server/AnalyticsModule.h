// The analytics intake: the game's analytics SDK posts batches of event and
// error reports (analytics/ReportFormat.h has the format and its limits);
// they are stored, each (client, sequence number) once, and a summary per
// event name answers the operator. A malformed or oversize batch is
// answered 4xx and stores nothing. Counts saturate at the largest 64-bit
// number instead of overflowing. Quotas (server/Quotas.h): reports per
// address an hour (429 past it), reports kept per client, and reports older
// than the days kept are deleted (at start and then hourly).
//
//   POST /analytics/reports   form field "batch"
//   GET  /analytics/summary   "Authorization: Bearer <operator_token of secrets.json>"
#pragma once

#include "server/Quotas.h"
#include "server/ServerModule.h"

#include <atomic>
#include <cstdint>

namespace server {

class AnalyticsModule : public ServerModule {
public:
    static constexpr const char* kReportsRoute = "/analytics/reports";
    static constexpr const char* kSummaryRoute = "/analytics/summary";

    std::string name() const override { return "analytics"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    void postReports(const HttpRequest& req, HttpResponse& res);
    void getSummary(const HttpRequest& req, HttpResponse& res);
    void ageOut(std::int64_t now);

    Storage* storage_ = nullptr;
    std::string operatorToken_;
    QuotaSettings quotas_;
    AddressQuota reportsPerAddress_;
    std::atomic<std::int64_t> agedAt_{0};
};

}  // namespace server
