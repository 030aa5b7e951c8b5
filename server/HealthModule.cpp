#include "server/HealthModule.h"

#include "server/HttpServer.h"

namespace server {

void addHealthRoute(HttpServer& server) {
    server.routes().Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"status\":\"ok\"}\n", "application/json");
    });
}

}  // namespace server
