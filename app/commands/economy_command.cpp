// airstrafe economy simulate --case KIND --opens N [--seed S]
// Opens N cases of one kind through the real case reel, headless, and
// prints one JSON object: {"case", "opens", "classes", "items", "bp_paid"}.
// Progress goes to stderr. Nothing of the player's own store is touched:
// the run pays into an in-memory store. Exit codes: 0 done, 2 bad arguments
// or a reel that did not stop.
#include "app/CommandRegistry.h"
#include "core/Globals.h"
#include "core/ItemCatalogue.h"
#include "economy/CaseSimulation.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PreferenceStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <random>

#include <unistd.h>

namespace {

constexpr char kHelp[] = R"(KIND is the case kind's catalogue name (knife, elite, gloves, firearms) or
its number 0-3. Every open builds the 200-cell strip, spins it, lets it stop
and pays the cell under the centre line, as in the menu. Output:
  {"case": "knife", "opens": N,
   "classes": {"points": n, "blue": n, "purple": n, "pink": n, "red": n},
   "items": {"<item name>": n, ...}, "bp_paid": n}
"items" counts every picture that dropped (BP prizes included); "bp_paid"
is the BP the case kind actually paid. Without --seed the seed comes from
the system and is shown on stderr.)";

// Option values bound by the registrar below. CLI11 writes into these fields while it parses, so
// the object has to outlive the parse; the shared pointer in the callbacks sees to that.
struct Args {
    std::string kind;
    std::int64_t opens = 0;
    std::uint64_t seed = 0;
    // Tells a given --seed 0 apart from no --seed at all, as seed itself starts at 0.
    bool seeded = false;
    double frameTime = 0.25;
};

int simulate(const Args& args) {
    const std::optional<int> kind = core::caseKindNumber(args.kind);
    if (!kind) {
        std::cerr << "economy simulate: unknown case kind \"" << args.kind
                  << "\" (knife, elite, gloves, firearms or 0-3)\n";
        return 2;
    }
    engine::log::setStderr(false);
    // The run's own store has to be in place before the balance is zeroed and the cases pay out.
    prefs::installStore(prefs::PreferenceStore::open(""));
    Globals::points = 0;

    economy::SimulationOptions options;
    options.caseKind = *kind;
    options.opens = args.opens;
    options.frameTime = args.frameTime;
    if (args.seeded) {
        options.seed = args.seed;
    } else {
        // Each draw is an unsigned int of 32 bits: one fills the upper half of the seed and the
        // other the lower, so draws 1 and 2 give 0x0000000100000002. The cast must come before the
        // shift, because shifting a 32-bit value by 32 is undefined.
        std::random_device device;
        options.seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        // Shown so that the same run can be repeated with --seed.
        std::cerr << "economy simulate: seed " << options.seed << "\n";
    }
    const auto started = std::chrono::steady_clock::now();
    auto last = started;
    // One line rewritten in place on a terminal, a line every few seconds in a log.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    // Captures locals by reference, which holds because simulateOpens is called while they are
    // still in scope. As last starts at the start time, a run shorter than the interval (0.5 s on
    // a terminal, 5 s in a log) prints no progress at all.
    options.progress = [&](std::int64_t done) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(terminal ? 500 : 5000)) return;
        last = now;
        std::cerr << (terminal ? "\r" : "") << "economy simulate: " << done << " / " << args.opens << " opens"
                  << (terminal ? "" : "\n") << std::flush;
    };
    const economy::SimulationResult r = economy::simulateOpens(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Back to the start of the progress line, so that the error or the closing line is written
    // over it.
    if (terminal) std::cerr << "\r";
    if (!r.ok) {
        std::cerr << "economy simulate: " << r.error << "\n";
        return 2;
    }
    // The ordered type keeps insertion order, so the classes are printed in the order of the
    // Rarity values and not alphabetically.
    nlohmann::ordered_json classes;
    for (int c = 0; c < economy::kRarityCount; ++c)
        classes[std::string(economy::rarityName(static_cast<economy::Rarity>(c)))] = r.classes[static_cast<std::size_t>(c)];
    // Made an object explicitly: a default json value is null, and a run without drops would then
    // print null instead of {}.
    nlohmann::ordered_json items = nlohmann::ordered_json::object();
    for (const auto& [name, n] : r.items) items[name] = n;
    nlohmann::ordered_json out;
    // Dereferenced without a check: this relies on each number caseKindNumber accepts having an
    // entry in the catalogue.
    out["case"] = std::string(core::findCaseKind(*kind)->name);
    out["opens"] = args.opens;
    out["classes"] = classes;
    out["items"] = items;
    out["bp_paid"] = r.bpPaid;
    std::cout << out.dump() << std::endl;
    std::cerr << "economy simulate: " << args.opens << " opens in " << seconds << " s (" << r.pushBacks
              << " stops on a gap)\n";
    return 0;
}

const app::CommandRegistrar registrar("economy", [](CLI::App& parent, int& exitCode) {
    CLI::App* economy = parent.add_subcommand("economy", "Tools for the economy (case drop rates)");
    economy->require_subcommand(1);
    auto args = std::make_shared<Args>();
    CLI::App* sim = economy->add_subcommand("simulate", "Open many cases headless and count what they drop (JSON out)");
    sim->footer(kHelp);
    sim->add_option("--case", args->kind, "case kind: knife, elite, gloves, firearms or 0-3")->required();
    // Zero passes this check; only negative counts are turned away.
    sim->add_option("--opens", args->opens, "number of cases to open")->required()->check(CLI::NonNegativeNumber);
    // The each hook runs only when the option is on the command line, which is how simulate learns
    // that a seed was given.
    sim->add_option("--seed", args->seed, "seed of the random source (same seed, same result)")
        ->each([args](const std::string&) { args->seeded = true; });
    sim->add_option("--frame-time", args->frameTime, "headless frame time, seconds")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 0.5));
    sim->callback([args, &exitCode] { exitCode = simulate(*args); });
});

}  // namespace
