/*
 * Registers a liveness route whose constant answer reads no state, so it can be marked
 * nonBlocking.
 */
#include "server/HealthModule.h"

#include "server/HttpServer.h"

namespace server {

void addHealthRoute(HttpServer& server) {
    server.routes().get("/health", [](const HttpRequest&, HttpResponse& res) {
        res.json(200, "{\"status\":\"ok\"}\n");
    }, RouteOptions{.maxBody = 0, .nonBlocking = true});
}

}  // namespace server
