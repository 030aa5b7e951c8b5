// The map bundle download queue: one bundle at a time, in the order asked,
// each from the download cache when it holds it (never fetched again then)
// or from the bundle storage at <storage><platform><name>. A bundle is
// checked (format, name, checksum, then the map loader's own checks) before
// it is kept or handed on; a failed or bad download is never kept, its
// owners are told, and the next name starts on the next frame.
#pragma once

#include "frontend/bundles/BundleTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/http/HttpRequest.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace frontend {

class LoadBundle : public engine::Component {
public:
    // Every bundle is asked of the cache with this version, so a kept
    // bundle is final.
    static constexpr std::uint32_t kCacheVersion = 2147483647u;
    static constexpr double kDownloadTimeoutSeconds = 120.0;

    LoadBundle();

    std::string platform = "editor";  // "android" once started
    std::vector<std::string> loading_queue;  // first: being fetched
    std::vector<std::vector<engine::Ref<engine::Component>>> queue_owners;
    bool isloading = false;

    std::string storageUrl;             // ends with '/'; the settings' bundle storage
    std::string cacheBase;              // the address the download cache keys by
    std::filesystem::path cacheFolder;  // the download cache

    // Queues `objname` ("maps/<scene>") for `owners` (BundleOwner
    // components); a name already queued is ignored, its owners too.
    void AddToQueue(const std::string& objname, const std::vector<engine::Component*>& owners);

    // The running download: bytes received and expected (-1: unknown).
    std::size_t receivedBytes() const;
    long long expectedBytes() const;
    const std::string& lastError() const { return lastError_; }

    void start() override;
    void update() override;

private:
    engine::Routine download(std::string name);
    void finish(const BundlePtr& bundle, const std::string& error);

    http::RequestPtr request_;
    std::string lastError_;
};

// Checks bundle bytes for map `scene` and parses the map in them.
std::variant<BundlePtr, std::string> checkBundle(const std::string& bytes, const std::string& scene);

}  // namespace frontend
