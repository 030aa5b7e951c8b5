#include "frontend/bundles/LoadBundle.h"

#include "core/Settings.h"
#include "maps/bundle/MapBundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"
#include "platform/http/DownloadCache.h"
#include "platform/http/HttpClient.h"
#include "scenes/MapLoader.h"

#include <algorithm>

namespace frontend {

std::string sceneOfBundleName(const std::string& lname) {
    static const std::string prefix = "maps/";
    if (lname.rfind(prefix, 0) != 0) return {};
    std::string scene = lname.substr(prefix.size());
    // A refused scene name gives the same empty result as a missing prefix, and download turns
    // both down before it touches the cache or the web.
    return bundle::isBundleName(scene) ? scene : std::string();
}

// The first step that fails returns its message as the string alternative, so a BundlePtr in the
// result always holds a parsed map. The size recorded is that of the packed bytes, not of the
// content.
std::variant<BundlePtr, std::string> checkBundle(const std::string& bytes, const std::string& scene) {
    const bundle::Unpacked u = bundle::unpack(bytes, scene);
    if (!u.ok()) return u.error;
    scenes::MapLoadResult parsed = scenes::parseMap(u.content, "bundle maps/" + scene);
    if (!parsed.ok()) return parsed.error;
    auto loaded = std::make_shared<LoadedBundle>();
    loaded->name = u.name;
    loaded->map = std::make_shared<const scenes::MapData>(std::move(*parsed.map));
    loaded->bytes = bytes.size();
    return BundlePtr(std::move(loaded));
}

LoadBundle::LoadBundle()
    : storageUrl(core::settings().services.bundleStorageUrl),
      cacheBase(core::settings().services.bundleCacheAddress()),
      cacheFolder(std::filesystem::path(engine::userDataDir()) / "download-cache") {}

// The value is part of both the download address and the cache key, so a different one would miss
// bundles already kept.
void LoadBundle::start() { platform = "android"; }

void LoadBundle::AddToQueue(const std::string& objname, const std::vector<engine::Component*>& owners) {
    // The search includes the front entry, so a name being fetched right now is not queued twice.
    if (std::find(loading_queue.begin(), loading_queue.end(), objname) != loading_queue.end()) return;
    loading_queue.push_back(objname);
    std::vector<engine::Ref<engine::Component>> refs;
    // Held as Refs because an owner may be destroyed while its bundle waits in the queue.
    for (engine::Component* c : owners) refs.emplace_back(c);
    queue_owners.push_back(std::move(refs));
}

void LoadBundle::update() {
    if (isloading || loading_queue.empty()) return;
    // Raised before the routine starts: finish lowers it, and raising it afterwards could block
    // the queue if the routine had already ended.
    isloading = true;
    startRoutine(download(loading_queue.front()));
}

// request_ is set only during a web fetch, so a bundle read from the cache reports 0 received and
// -1 expected.
std::size_t LoadBundle::receivedBytes() const { return request_ ? request_->bytesReceived() : 0; }
long long LoadBundle::expectedBytes() const { return request_ ? request_->bytesExpected() : -1; }

engine::Routine LoadBundle::download(std::string name) {
    const std::string scene = sceneOfBundleName(name);
    const std::string url = storageUrl + platform + name;
    const std::string cacheKey = cacheBase + platform + name;
    http::DownloadCache cache(cacheFolder);
    if (scene.empty()) {
        finish(nullptr, "\"" + name + "\" is not a map bundle name");
        co_return;
    }
    while (!cache.ready()) co_await engine::NextFrame{};

    if (auto kept = cache.find(cacheKey, kCacheVersion)) {
        auto checked = checkBundle(*kept, scene);
        if (auto* b = std::get_if<BundlePtr>(&checked)) {
            auto fromCache = std::make_shared<LoadedBundle>(**b);
            fromCache->fromCache = true;
            finish(fromCache, {});
            co_return;
        }
        engine::log::warn("bundles: the kept copy of " + name + " is bad (" + std::get<std::string>(checked) +
                          "); fetching it again");
        cache.discard(cacheKey, kCacheVersion);
    }

    http::Client* client = http::Client::current();
    if (!client) {
        finish(nullptr, "no web client");
        co_return;
    }
    http::Options options;
    options.timeoutSeconds = kDownloadTimeoutSeconds;
    options.maxAnswerBytes = bundle::kMaxBundleBytes;  // a bundle's own bound, not the generic answer's
    request_ = client->get(url, options);
    co_await http::untilDone(request_);
    http::RequestPtr done = std::move(request_);
    request_.reset();
    if (!done->error().empty()) {
        finish(nullptr, done->error());
        co_return;
    }
    if (!done->ok()) {
        finish(nullptr, "the bundle storage answered " + std::to_string(done->status()));
        co_return;
    }
    auto checked = checkBundle(done->body(), scene);
    if (auto* error = std::get_if<std::string>(&checked)) {
        finish(nullptr, *error);
        co_return;
    }
    if (!cache.keep(cacheKey, kCacheVersion, done->body()))
        engine::log::warn("bundles: could not keep " + name + " in the download cache");
    finish(std::get<BundlePtr>(checked), {});
}

void LoadBundle::finish(const BundlePtr& bundle, const std::string& error) {
    // Name and owners are copied because an owner's callback may call AddToQueue, and a growing
    // vector would invalidate references into it.
    const std::string name = loading_queue.empty() ? std::string() : loading_queue.front();
    const std::vector<engine::Ref<engine::Component>> owners =
        queue_owners.empty() ? std::vector<engine::Ref<engine::Component>>() : queue_owners.front();
    lastError_ = error;
    if (!bundle) engine::log::warn("bundles: " + name + " could not be loaded: " + error);
    for (const auto& ref : owners) {
        // The cast gives null both for a component that is gone and for one that is not a
        // BundleOwner, so one test covers both.
        auto* owner = dynamic_cast<BundleOwner*>(ref.get());
        if (!owner) continue;  // gone meanwhile
        if (bundle)
            owner->OnObjLoaded(bundle);
        else
            owner->OnObjLoadFailed(name, error);
    }
    // Then the name leaves the queue; the next one starts on the next frame.
    if (!loading_queue.empty()) loading_queue.erase(loading_queue.begin());
    // The entry stays in front until the owners have been told; names they add go behind it, so
    // these erasures remove the right one.
    if (!queue_owners.empty()) queue_owners.erase(queue_owners.begin());
    isloading = false;
}

}  // namespace frontend
