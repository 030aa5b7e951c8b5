// Map bundles for download: GET <bundle storage>/<platform>maps/<scene> is
// answered with the file of that name in "bundles/" of the data folder
// (today only the "android" platform word is served). On first start the
// bundles of the downloadable maps shipped with the server are written
// there; an operator replaces a file to publish a new map version.
//
// Only plain names are served: a path with anything but letters, digits and
// '_' in the map name (so no "..", no separators, however encoded), a
// folder or file that is a symbolic link, or a file that is not a regular
// file is refused.
#pragma once

#include "server/ServerModule.h"

#include <filesystem>

namespace server {

inline constexpr const char* kBundlePrefix = "/bundles/";

class BundleModule final : public ServerModule {
public:
    std::string name() const override { return "bundles"; }
    bool open(ModuleContext& context, std::string& error) override;
    void addRoutes(HttpRouter& routes) override;

    // The folder bundles are served from ("<data>/bundles/androidmaps").
    const std::filesystem::path& folder() const { return folder_; }

private:
    void serve(const HttpRequest& req, HttpResponse& res) const;

    std::filesystem::path root_;    // <data>/bundles
    std::filesystem::path folder_;  // root_/androidmaps
};

// The downloadable maps shipped with the server, as (scene name, map file).
struct ShippedMap {
    const char* scene;
    std::string_view (*mapFile)();
};
const std::vector<ShippedMap>& shippedDownloadableMaps();

}  // namespace server
