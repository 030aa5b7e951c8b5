#include "server/ServerModule.h"

#include "server/AnalyticsModule.h"
#include "server/BundleModule.h"
#include "server/CloudPrefsModule.h"
#include "server/CloudSaveModule.h"
#include "server/ReadyModule.h"
#include "server/games/GameServicesModule.h"
#include "server/metrics/MetricsModule.h"

namespace server {

std::vector<std::unique_ptr<ServerModule>> makeHttpModules() {
    std::vector<std::unique_ptr<ServerModule>> modules;
    // One line per module: modules.push_back(std::make_unique<XModule>());
    modules.push_back(std::make_unique<AnalyticsModule>());
    modules.push_back(std::make_unique<BundleModule>());
    modules.push_back(std::make_unique<CloudSaveModule>());
    modules.push_back(std::make_unique<CloudPrefsModule>());
    modules.push_back(std::make_unique<games::GameServicesModule>());
    modules.push_back(std::make_unique<ReadyModule>());
    modules.push_back(std::make_unique<MetricsModule>());
    return modules;
}

}  // namespace server
