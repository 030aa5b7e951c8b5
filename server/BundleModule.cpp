#include "server/BundleModule.h"

#include "maps/bundle/MapBundle.h"
#include "platform/engine/Log.h"
#include "server/metrics/Metrics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace server {

std::string_view bundleMap_bhop_adventure();
std::string_view bundleMap_bhop_eazy();
std::string_view bundleMap_bhop_trainingfun();
std::string_view bundleMap_kzarg_grassland();

const std::vector<ShippedMap>& shippedDownloadableMaps() {
    static const std::vector<ShippedMap> maps = {
        {"bhop_adventure", &bundleMap_bhop_adventure},
        {"bhop_eazy", &bundleMap_bhop_eazy},
        {"bhop_trainingfun", &bundleMap_bhop_trainingfun},
        {"kzarg_grassland", &bundleMap_kzarg_grassland},
    };
    return maps;
}

namespace {

constexpr std::string_view kPlatform = "android";

// A real folder, not a link to one.
bool isPlainFolder(const std::filesystem::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bytes go to a sibling file that is then renamed into place, so a reader never meets half a
// bundle under the real name. The inner block closes the stream before the rename.
bool writeAside(const std::filesystem::path& file, std::string_view bytes) {
    const auto temp = file.string() + ".seed";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

}  // namespace

bool BundleModule::open(ModuleContext& context, std::string& error) {
    root_ = context.dataDir / "bundles";
    folder_ = root_ / (std::string(kPlatform) + "maps");
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !isPlainFolder(root_) || !isPlainFolder(folder_)) {
        error = "cannot use " + folder_.string() + " as the bundle folder";
        return false;
    }
    for (const ShippedMap& m : shippedDownloadableMaps()) {
        const auto file = folder_ / m.scene;
        // symlink_status does not follow links, so even a dangling link counts as present and is
        // left alone.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) continue;  // the operator's
        if (!writeAside(file, bundle::pack(m.scene, m.mapFile()))) {
            error = "cannot write " + file.string();
            return false;
        }
        engine::log::info(std::string("server: seeded the map bundle ") + m.scene);
    }
    return true;
}

void BundleModule::addRoutes(HttpRouter& routes) {
    routes.addPrefix("GET", kBundlePrefix, [this](const HttpRequest& req, HttpResponse& res) { serve(req, res); }, {0});
}

void BundleModule::serve(const HttpRequest& req, HttpResponse& res) const {
    // <platform>maps/<name>, nothing else.
    const std::string_view rest = std::string_view(req.path).substr(std::string_view(kBundlePrefix).size());
    const std::string wanted = std::string(kPlatform) + "maps/";
    if (rest.substr(0, wanted.size()) != wanted || !bundle::isBundleName(rest.substr(wanted.size()))) {
        res.text(404, "no such bundle\n");
        return;
    }
    if (!isPlainFolder(root_) || !isPlainFolder(folder_)) {
        engine::log::warn("server: the bundle folder " + folder_.string() + " is not a plain folder; refusing");
        res.text(404, "no such bundle\n");
        return;
    }
    const auto file = folder_ / std::string(rest.substr(wanted.size()));
    // Non-blocking: opening a FIFO (or a device) would otherwise wait for a
    // writer, holding the worker for good; only a regular file is served.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > bundle::kMaxBundleBytes) {
        if (fd >= 0) ::close(fd);
        res.text(404, "no such bundle\n");
        return;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    metrics::Registry::global()
        .counter("airstrafe_bundle_downloads_total", "Map bundles served, by bundle",
                 {{"bundle", rest.substr(wanted.size())}})
        .add();
    res.status = 200;
    res.contentType = "application/octet-stream";
    res.body = std::move(bytes);
}

}  // namespace server
