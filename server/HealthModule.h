// GET /health: a liveness answer for operators and tests.
#pragma once

namespace server {

class HttpServer;

void addHealthRoute(HttpServer& server);

}  // namespace server
