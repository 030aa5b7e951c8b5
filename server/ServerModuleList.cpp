/*
 * Builds the list that ServerModules::start() walks twice, first to open each module and then,
 * once all have opened, to add its routes. A module left out of it is neither opened nor reachable
 * over HTTP.
 */
#include "server/ServerModule.h"

#include "server/AnalyticsModule.h"
#include "server/BundleModule.h"
#include "server/CloudPrefsModule.h"
#include "server/CloudSaveModule.h"
#include "server/games/GameServicesModule.h"

namespace server {

std::vector<std::unique_ptr<ServerModule>> makeHttpModules() {
    std::vector<std::unique_ptr<ServerModule>> modules;
    // One line per module: modules.push_back(std::make_unique<XModule>());
    modules.push_back(std::make_unique<AnalyticsModule>());
    modules.push_back(std::make_unique<BundleModule>());
    modules.push_back(std::make_unique<CloudSaveModule>());
    modules.push_back(std::make_unique<CloudPrefsModule>());
    modules.push_back(std::make_unique<games::GameServicesModule>());
    return modules;
}

}  // namespace server
