// The names in secrets.json that both the server (which writes the file on
// its first start) and the client (which reads its copies from it) use. A
// stored format: a name is never renamed. The values are never logged.
#pragma once

namespace core::secrets {

// The key every cloud-save request carries.
inline constexpr char kCloudSaveSecretName[] = "cloud_save_secret_key";
// The password every cloud-prefs query carries.
inline constexpr char kCloudPrefsPasswordName[] = "cloud_prefs_password";

}  // namespace core::secrets
