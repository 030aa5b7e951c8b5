// GET /ready: whether this server can do its work now, for a load balancer
// or an orchestrator, apart from GET /health (the process answers at all).
// 200 {"status":"ready","checks":{...}} when the storage answers a query
// and, with score proofs required, the verifier program is there to run;
// else 503 with the check that failed and why.
#pragma once

#include "server/ServerModule.h"

#include <string>

namespace server {

class ReadyModule final : public ServerModule {
public:
    std::string name() const override { return "ready"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

private:
    Storage* storage_ = nullptr;
    bool proofsRequired_ = true;
    std::string verifier_;
};

}  // namespace server
