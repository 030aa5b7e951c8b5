#include "server/ServerModule.h"

#include "server/BundleModule.h"

namespace server {

std::vector<std::unique_ptr<ServerModule>> makeHttpModules() {
    std::vector<std::unique_ptr<ServerModule>> modules;
    // One line per module: modules.push_back(std::make_unique<XModule>());
    modules.push_back(std::make_unique<BundleModule>());
    return modules;
}

}  // namespace server
