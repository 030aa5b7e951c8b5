// The analytics intake's wire format, shared by the client's SDK and the
// server's module so their limits cannot drift apart.
//
//   POST <analytics_url>reports   form field "batch" = JSON text:
//     {"client": "<installation run id>", "dropped": <reports lost at the client's bound>,
//      "reports": [{"seq": <int>, "type": "event" | "error", "name": "...", "params": {"k": "v", ...}}, ...]}
//   -> 200 {"accepted": n, "stored": m}   (a (client, seq) already stored is not stored twice)
//   -> 4xx {"error": {...}} for a malformed or oversize batch; nothing of it is stored.
//
//   GET <analytics_url>summary
//   -> 200 {"reports": n, "events": {"<name>": n, ...}, "errors": {"<condition>": n, ...}, "dropped": n}
#pragma once

#include <cstddef>

namespace analytics::wire {

inline constexpr const char* kReportsPath = "reports";
inline constexpr const char* kSummaryPath = "summary";
inline constexpr const char* kBatchField = "batch";

inline constexpr std::size_t kMaxClientIdBytes = 64;
inline constexpr std::size_t kMaxReportsPerBatch = 50;
inline constexpr std::size_t kMaxNameBytes = 200;
inline constexpr std::size_t kMaxParams = 8;
inline constexpr std::size_t kMaxParamKeyBytes = 64;
inline constexpr std::size_t kMaxParamValueBytes = 500;
// The client keeps a batch's JSON under this; form encoding can triple it,
// and the server's body limit leaves room for that.
inline constexpr std::size_t kBatchJsonBudget = 16 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 64 * 1024;

}  // namespace analytics::wire
