#include "server/ConfigModule.h"

#include "platform/engine/Log.h"
#include "server/DefaultConfig.h"
#include "server/HttpServer.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace server {

ConfigModule::ConfigModule(std::filesystem::path dataDir)
    : file_(std::move(dataDir) / "configurations" / "configs.bcf") {}

bool ConfigModule::seed(std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(file_, ec)) return true;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
        error = "cannot create " + file_.parent_path().string() + ": " + ec.message();
        return false;
    }
    // Written aside and renamed, so a reader never sees half a file.
    const auto temp = file_.string() + ".seed";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string_view data = defaultConfiguration();
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!out.flush()) {
            error = "cannot write " + temp;
            return false;
        }
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot create " + file_.string();
        return false;
    }
    engine::log::info("server: seeded the default configuration at " + file_.string());
    return true;
}

std::shared_ptr<const std::string> ConfigModule::content() {
    struct stat st{};
    std::lock_guard lock(mutex_);
    if (::stat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cached_.reset();
        stamp_ = {};
        return nullptr;
    }
    const Stamp now{static_cast<std::uintmax_t>(st.st_size), static_cast<std::uintmax_t>(st.st_ino),
                    static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    if (cached_ && now == stamp_) return cached_;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    cached_ = std::make_shared<const std::string>(text.str());
    stamp_ = now;
    return cached_;
}

void ConfigModule::addRoutes(HttpServer& server) {
    server.routes().get(kConfigPath, [this](const HttpRequest&, HttpResponse& res) {
        auto text = content();
        if (!text) {
            res.text(404, "no configuration file\n");
            return;
        }
        res.setHeader("Cache-Control", "no-cache");
        res.sharedBody = std::move(text);
    });
}

}  // namespace server
