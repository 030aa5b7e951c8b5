// airstrafe config parse FILE | fetch [URL]
// Prints a remote configuration as JSON lines, one {"key", "values"} object
// per key in list order; fetch adds {"serverTime"} with the Date header it
// saw ("error" without one). Exit codes: 0 done, 1 file or network error
// (an answer beyond 1 MiB included), 2 the file does not parse or breaks a
// limit (the keys so far are printed, then one error line on stderr).
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "platform/engine/Log.h"
#include "platform/http/HttpClient.h"
#include "remote/ConfigParser.h"
#include "remote/RemoteEnvironment.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;

// Configuration cells are bytes; invalid UTF-8 is shown replaced, not fatal.
std::string jsonLine(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

int printParsed(const std::string& text, const std::string& source) {
    const remote::ConfigParseResult result = remote::parseConfiguration(text);
    for (const auto& key : result.keys)
        std::cout << jsonLine(json{{"key", key.keyname}, {"values", key.values}}) << "\n";
    std::cout.flush();
    if (!result.ok) {
        std::cerr << "config: " << source << ": " << result.errorText() << "\n";
        return 2;
    }
    return 0;
}

int parseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "config parse: cannot read " << path << "\n";
        return 1;
    }
    // Refused before reading: a huge file would only be read to be refused.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > remote::kMaxConfigBytes) {
        std::cerr << "config: " << path << ": the configuration is " << size << " bytes, more than the "
                  << remote::kMaxConfigBytes << " allowed\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return printParsed(text.str(), path);
}

int fetch(std::string url, double timeoutSeconds) {
    if (!std::isfinite(timeoutSeconds)) {  // the range check lets "nan" through
        std::cerr << "config fetch: --timeout: expected seconds from 0.001 to " << http::kMaxTimeoutSeconds << "\n";
        return 2;
    }
    engine::log::setStderr(false);  // stdout is JSON; errors go to stderr below
    app::ServicesSession session({.parts = app::ServiceParts::Web, .builtInBackend = url.empty()});
    if (std::string error; !session.open(error)) {
        std::cerr << "config fetch: " << error << "\n";
        return 1;
    }
    if (url.empty()) url = remote::configUrl();
    http::Client& client = session.http();
    http::Options options;
    options.timeoutSeconds = timeoutSeconds;
    options.maxAnswerBytes = remote::kMaxConfigAnswerBytes;
    auto request = client.get(url, options);
    client.wait(*request, timeoutSeconds + 5.0);
    if (!request->ok()) {
        std::cerr << "config fetch: " << url << ": "
                  << (request->error().empty() ? "status " + std::to_string(request->status()) : request->error())
                  << "\n";
        return 1;
    }
    if (request->body().empty()) {
        std::cerr << "config fetch: " << url << ": empty body\n";
        return 1;
    }
    const int code = printParsed(request->body(), url);
    const std::string date = request->header("date");
    std::cout << jsonLine(json{{"serverTime", date.empty() ? std::string("error") : date}}) << std::endl;
    return code;
}

const app::CommandRegistrar registrar("config", [](CLI::App& parent, int& exitCode) {
    CLI::App* config = parent.add_subcommand("config", "Read the remote configuration");
    config->require_subcommand(1);

    auto path = std::make_shared<std::string>();
    CLI::App* parse = config->add_subcommand("parse", "Parse a configuration file and print its keys as JSON lines");
    parse->add_option("FILE", *path, "configuration file (configs.bcf)")->required();
    parse->callback([path, &exitCode] { exitCode = parseFile(*path); });

    auto url = std::make_shared<std::string>();
    auto timeout = std::make_shared<double>(20.0);
    CLI::App* get = config->add_subcommand(
        "fetch", "Download the configuration and print its keys and the server time as JSON lines");
    get->add_option("URL", *url, "configuration URL (default: the settings'; the built-in server when none)");
    get->add_option("--timeout", *timeout, "seconds to wait for the answer")
        ->check(CLI::Range(0.001, http::kMaxTimeoutSeconds))
        ->capture_default_str();
    get->callback([url, timeout, &exitCode] { exitCode = fetch(*url, *timeout); });
});

}  // namespace
