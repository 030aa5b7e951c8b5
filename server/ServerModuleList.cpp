#include "server/ServerModule.h"

namespace server {

std::vector<std::unique_ptr<ServerModule>> makeHttpModules() {
    std::vector<std::unique_ptr<ServerModule>> modules;
    // One line per module: modules.push_back(std::make_unique<XModule>());
    return modules;
}

}  // namespace server
