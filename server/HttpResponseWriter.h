// The bytes of an answer ahead of its body, and the answers the transport
// gives itself (limits, time-outs, a busy server). The body is written
// from HttpResponse::bodyView() as it stands, so a shared body is never
// copied.
#pragma once

#include "server/HttpMessage.h"

#include <string>
#include <string_view>

namespace server {

const char* reasonPhrase(int status);

// 1xx, 204 and 304 answers carry no body.
bool statusHasBody(int status);

// Appends the status line and headers: the handler's headers (CR and LF
// removed, so no value can start a header of its own), then Content-Type,
// Content-Length, the trusted Date unless the handler set one, and
// "Connection: close" when the connection ends after this answer. The
// server's own Content-Length, Transfer-Encoding and Connection replace
// any the handler set.
void appendResponseHead(const HttpResponse& res, bool keepAlive, std::string& out);

// A short text answer for a status the transport decides alone.
HttpResponse transportAnswer(int status);

// "server: ADDR METHOD PATH STATUS BYTES". The log escapes the (untrusted)
// method and path as it does every line. The query never appears: it may
// carry secrets.
std::string requestLogLine(std::string_view remoteAddr, std::string_view method, std::string_view path,
                           int status, std::size_t bodyBytes);

}  // namespace server
