// airstrafe bundle: map bundles for downloadable maps.
//   bundle fetch NAME            fetches map NAME's bundle through the game's
//                                real download queue (or reads the download
//                                cache) and prints one JSON line
//   bundle pack MAPFILE --out F  packs a map file into a bundle for the
//                                bundle storage (bundles/androidmaps/<scene>)
#include "app/ClientSession.h"
#include "app/CommandRegistry.h"
#include "core/MapCatalogue.h"
#include "frontend/bundles/LoadBundle.h"
#include "maps/bundle/MapBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/PumpUntil.h"
#include "scenes/MapLoader.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

// Also the exit code of pack when the map file cannot be read or parsed, or when its name is
// refused.
constexpr int kUsage = 2;

// Hears the queue's answer for the command.
class FetchResult : public engine::Component, public frontend::BundleOwner {
public:
    // Both answers set done, which ends the wait in runFetch; success is then judged by the bundle
    // pointer, not by done.
    void OnObjLoaded(const frontend::BundlePtr& b) override { bundle = b; done = true; }
    void OnObjLoadFailed(const std::string&, const std::string& why) override { error = why; done = true; }
    frontend::BundlePtr bundle;
    std::string error;
    bool done = false;
};

struct FetchArgs {
    std::string map;
    std::string store;
    double timeout = 120.0;
};

int runFetch(const FetchArgs& a) {
    const core::MapInfo* info = core::findMap(a.map);
    if (!info || !core::isDownloadablePosition(info->buildPosition)) {
        std::cerr << "bundle fetch: \"" << a.map << "\" is not a downloadable map (";
        bool first = true;
        for (const auto& m : core::allMaps())
            if (core::isDownloadablePosition(m.buildPosition)) std::cerr << (first ? "" : ", ") << m.scene, first = false;
        std::cerr << ")\n";
        return kUsage;
    }
    engine::log::setStderr(true);
    if (!std::getenv("AIRSTRAFE_LOG_LEVEL")) engine::log::setLevel(engine::log::Level::Warn);
    app::SessionOptions so;
    so.storePath = a.store;
    so.downloadConfig = false;
    app::ClientSession session(so);
    std::string error;
    if (!session.open(error)) {
        std::cerr << "bundle fetch: " << error << "\n";
        return 1;
    }
    engine::Engine& e = session.engine();
    engine::GameObject& holder = e.createObject("bundleFetch");
    auto& queue = holder.addComponent<frontend::LoadBundle>();
    auto& result = holder.addComponent<FetchResult>();
    queue.AddToQueue("maps/" + a.map, {&result});
    std::size_t shown = 0;
    auto doneShowingProgress = [&] {
        if (queue.receivedBytes() != shown) {
            shown = queue.receivedBytes();
            const long long total = queue.expectedBytes();
            std::cerr << "bundle fetch: " << shown << (total >= 0 ? " of " + std::to_string(total) : std::string())
                      << " bytes\n";
        }
        return result.done;
    };
    engine::pumpUntil(e, doneShowingProgress, a.timeout, {.pause = std::chrono::milliseconds(1)});
    if (!result.done) result.error = "timed out after " + std::to_string(static_cast<int>(a.timeout)) + " s";
    const bool ok = result.bundle != nullptr;
    if (ok) std::cerr << "bundle fetch: " << result.bundle->bytes << " bytes " << (result.bundle->fromCache ? "from the cache" : "downloaded") << "\n";
    nlohmann::ordered_json out = {{"map", a.map},
                                  {"cached", ok && result.bundle->fromCache},
                                  {"bytes", ok ? result.bundle->bytes : 0},
                                  {"ok", ok},
                                  {"error", ok ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(result.error)}};
    std::cout << out.dump() << std::endl;
    return ok ? 0 : 1;
}

struct PackArgs {
    std::string mapFile;
    std::string name;
    std::string out;
};

// Every check on the input comes before the first write, so a bad map or name leaves an existing
// bundle at the output path as it was.
int runPack(const PackArgs& a) {
    std::ifstream in(a.mapFile, std::ios::binary);
    if (!in) {
        std::cerr << "bundle pack: cannot read " << a.mapFile << "\n";
        return kUsage;
    }
    std::stringstream text;
    text << in.rdbuf();
    const scenes::MapLoadResult parsed = scenes::parseMap(text.str(), a.mapFile);
    if (!parsed.ok()) {
        std::cerr << "bundle pack: " << parsed.error << "\n";
        return kUsage;
    }
    // Only the folder and the last extension go: "maps/bhop_one.json" gives "bhop_one". A name
    // taken from the file has to pass the same check as one given with --name.
    const std::string name = a.name.empty() ? std::filesystem::path(a.mapFile).stem().string() : a.name;
    if (!bundle::isBundleName(name)) {
        std::cerr << "bundle pack: \"" << name << "\" is not a bundle name (letters, digits, '_')\n";
        return kUsage;
    }
    // The file's own text is packed, not the parsed map; parsing only proves that it loads. str()
    // does not consume the stream, so this is the text that was parsed.
    const std::string bytes = bundle::pack(name, text.str());
    // The temporary file sits beside the target, so the rename stays within one folder and the
    // target never holds a half-written bundle.
    const std::string temp = a.out + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out errors still hidden in the buffer, and a file that failed to open
        // fails here too. The block's end closes the file before it is renamed.
        if (!out.flush()) {
            std::cerr << "bundle pack: cannot write " << a.out << "\n";
            return 1;
        }
    }
    std::error_code ec;
    // The error_code overload reports a failure through ec instead of throwing; a file already at
    // the target is replaced.
    std::filesystem::rename(temp, a.out, ec);
    if (ec) {
        std::cerr << "bundle pack: cannot write " << a.out << ": " << ec.message() << "\n";
        return 1;
    }
    std::cout << "bundle pack: " << name << " (" << bytes.size() << " bytes) -> " << a.out << "\n";
    return 0;
}

const app::CommandRegistrar registrar("bundle", [](CLI::App& parent, int& exitCode) {
    CLI::App* cmd = parent.add_subcommand("bundle", "Map bundles of the downloadable maps: fetch or pack one");
    cmd->require_subcommand(1);

    // The options write into this object during parsing, after this function has returned; the
    // copy of the pointer held by the callback keeps it alive until then.
    auto fetch = std::make_shared<FetchArgs>();
    CLI::App* f = cmd->add_subcommand("fetch", "Fetch a downloadable map's bundle through the game's download queue");
    f->footer(
        "Reads the download cache first (a cached bundle is never fetched again), else downloads from the\n"
        "configured bundle storage. Progress on stderr; one JSON line on stdout:\n"
        "  {\"map\": NAME, \"cached\": bool, \"bytes\": n, \"ok\": bool, \"error\": text | null}\n"
        "Exit codes: 0 fetched, 1 failed, 2 bad arguments.");
    f->add_option("NAME", fetch->map, "Scene name of a downloadable map")->required();
    f->add_option("--store", fetch->store, "Preference store file (default: $AIRSTRAFE_PREFS, then the data folder)");
    f->add_option("--timeout", fetch->timeout, "Seconds to wait for the download")
        ->check(CLI::Range(1.0, 3600.0))
        ->capture_default_str();
    // Runs once the subcommand's options are parsed, so the arguments are filled in. exitCode is
    // held by reference and has to outlive the parsing.
    f->callback([fetch, &exitCode] { exitCode = runFetch(*fetch); });

    auto pack = std::make_shared<PackArgs>();
    CLI::App* p = cmd->add_subcommand("pack", "Pack a map file into a bundle for the bundle storage");
    p->footer("The server serves bundles from bundles/androidmaps/<scene> in its data folder.");
    p->add_option("MAPFILE", pack->mapFile, "The map file (see maps/FORMAT.md)")->required();
    p->add_option("--name", pack->name, "The map's scene name (default: the file name without .json)");
    p->add_option("--out", pack->out, "Where to write the bundle")->required();
    p->callback([pack, &exitCode] { exitCode = runPack(*pack); });
});

}  // namespace
