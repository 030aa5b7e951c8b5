// airstrafe replay verify FILE: re-simulates a recorded run through the
// real game headless and says whether it proves its finish time.
#include "app/CommandRegistry.h"
#include "app/headless/ReplayVerifier.h"
#include "platform/engine/Log.h"
#include "run/replay/ReplayCodec.h"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

constexpr int kProven = 0;
constexpr int kNotProven = 1;
constexpr int kUnreadable = 2;

constexpr char kVerifyFooter[] = R"(Prints one JSON object on stdout:
  {"map", "mode", "finished", "time", "valid", "frames", "error"}
error is null when the replay proves its run. Exit codes: 0 a finished,
valid run whose re-simulated time equals the recorded one, 1 anything else
(error says why), 2 the file cannot be read or is not a replay (one line
on stderr).)";

int verify(const std::string& file) {
    auto read = run::replay::readReplayFile(file);
    if (auto* err = std::get_if<run::replay::ReplayError>(&read)) {
        std::cerr << "replay: " << file << ": " << err->message << '\n';
        return kUnreadable;
    }
    engine::log::setStderr(true);
    if (!std::getenv("AIRSTRAFE_LOG_LEVEL")) engine::log::setLevel(engine::log::Level::Warn);
    const headless::Verdict v = headless::verifyReplay(std::get<run::replay::Replay>(read));
    std::cout << headless::toJson(v).dump() << std::endl;
    return v.proven() ? kProven : kNotProven;
}

app::CommandRegistrar registrar{"replay", [](CLI::App& parent, int& exitCode) {
    CLI::App* sub = parent.add_subcommand("replay", "Recorded runs: verify them by re-simulation");
    sub->require_subcommand(1);
    auto file = std::make_shared<std::string>();
    CLI::App* v = sub->add_subcommand("verify", "Re-simulate a replay headless and check its finish");
    v->footer(kVerifyFooter);
    v->add_option("FILE", *file, "Replay file (.asrp)")->required();
    v->callback([file, &exitCode] { exitCode = verify(*file); });
}};

}  // namespace
