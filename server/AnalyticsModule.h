// The analytics intake: the game's analytics SDK posts batches of event and
// error reports (analytics/ReportFormat.h has the format and its limits);
// they are stored, each (client, sequence number) once, and a summary per
// event name answers operators and tests. A malformed or oversize batch is
// answered 4xx and stores nothing.
//
//   POST /analytics/reports   form field "batch"
//   GET  /analytics/summary
#pragma once

#include "server/ServerModule.h"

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
    Storage* storage_ = nullptr;
};

}  // namespace server
