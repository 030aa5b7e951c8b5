// The client's copies of the service secrets: the cloud-save secret key and
// the cloud-prefs password. Each comes from its environment variable
// (AIRSTRAFE_CLOUD_SAVE_KEY, AIRSTRAFE_CLOUD_PREFS_PASSWORD) when set, else
// from secrets.json in the client's data folder: the file the built-in
// server writes on its first start, so a fresh install needs no set-up. A
// client of a remote server gets the operator's values in the same file or
// the environment. The values are never logged or shown.
//
// Process-wide like the settings; ClientSession loads them once it has
// started the backend. Main thread.
#pragma once

#include <string>

namespace remote {

struct ClientSecrets {
    std::string cloudSaveKey;
    std::string cloudPrefsPassword;
};

ClientSecrets& clientSecrets();
// Reads the environment and `<dataDir>/secrets.json` (empty dataDir: the
// user's data folder) into clientSecrets(). A missing or unreadable file
// leaves the values empty; the services then refuse the requests.
void loadClientSecrets(const std::string& dataDir = {});

}  // namespace remote
