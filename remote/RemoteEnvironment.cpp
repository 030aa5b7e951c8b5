/*
 * Answers the reader's questions on each call straight from the global flag and the settings,
 * storing nothing here.
 */
#include "remote/RemoteEnvironment.h"

#include "core/Globals.h"
#include "core/Settings.h"

namespace remote {

bool haveInternet() { return Globals::haveInternet; }
std::string configUrl() { return core::settings().services.configUrl(); }
std::string timeSourceUrl() { return core::settings().services.timeSourceUrl; }

}  // namespace remote
