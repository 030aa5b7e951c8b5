// One whole cloud save or load outside the menu, for `airstrafe cloud` and
// the end-to-end tests: the real cloudsaveManager with its panel, driven by
// frames until its sequence has ended. The account is whatever the
// game-services provider has signed in.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Engine;
}

namespace remote {

struct CloudTransferResult {
    bool save = true;
    bool finished = false;  // the sequence ended before the time limit
    int steps = 14;
    int errors = 0;  // transfers without a success answer
    // The 14 values as the store holds them afterwards, in transfer order.
    std::vector<std::pair<std::string, std::string>> values;
};

struct CloudTransferOptions {
    bool save = true;
    // Called with each new caption ("0/14" .. "14/14") as it appears.
    std::function<void(const std::string&)> onCaption;
    double timeoutSeconds = 300.0;  // wall seconds for the whole sequence
    std::string url;        // empty: the settings' cloud_save_url
    std::string secretKey;  // empty: the client's secret
};

CloudTransferResult runCloudTransfer(engine::Engine& e, const CloudTransferOptions& options);

// {"action": "save", "steps": 14, "errors": 0, "values": {"bpoints": "12", ...}}
std::string cloudTransferJson(const CloudTransferResult& result);

}  // namespace remote
