// Storage that times every statement and transaction of the one it wraps,
// for airstrafe_storage_seconds. Wraps whatever backend ServerModules opened.
#pragma once

#include "server/Storage.h"

#include <memory>
#include <string>

namespace server::metrics {

std::unique_ptr<Storage> timedStorage(std::unique_ptr<Storage> inner, std::string backend);

}  // namespace server::metrics
