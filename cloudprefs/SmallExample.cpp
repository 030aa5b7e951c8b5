/*
 * Shows one full round with the cloud copy: listen, reload, check ten keys, set them to 2, read
 * them back and save, or log the error if the reload fails.
 */
#include "cloudprefs/SmallExample.h"

#include "cloudprefs/CloudPrefs.h"
#include "platform/engine/Log.h"
#include "platform/engine/Ref.h"

void SmallExample::start() {
    // The events are static and can outlive this object, so the callbacks hold a Ref and check it
    // on each call. Both listeners are in place before the reload starts.
    engine::Ref<SmallExample> self(this);
    readyListener_ = CloudPrefs::updateReady.addListener([self] {
        if (SmallExample* s = self.get()) s->onUpdateReady();
    });
    errorListener_ = CloudPrefs::connectionError.addListener([self](std::string error) {
        if (SmallExample* s = self.get()) s->onConnectionError(error);
    });
    CloudPrefs::UpdateFromCloud();
}

void SmallExample::onDestroy() {
    CloudPrefs::updateReady.removeListener(readyListener_);
    CloudPrefs::connectionError.removeListener(errorListener_);
}

void SmallExample::onUpdateReady() {
    for (int i = 1; i <= 10; ++i) {
        const std::string key = "TestKey" + std::to_string(i);
        engine::log::info("CloudPrefs " + key + " in the cloud copy: " + (CloudPrefs::HasKey(key, true) ? "yes" : "no"));
    }
    for (int i = 1; i <= 10; ++i) CloudPrefs::SetInt("TestKey" + std::to_string(i), 2, true);
    for (int i = 1; i <= 10; ++i) {
        const std::string key = "TestKey" + std::to_string(i);
        engine::log::info("CloudPrefs " + key + " = " + std::to_string(CloudPrefs::GetInt(key, true, 0)));
    }
    // The reads above already gave 2 from the buffer; only now are the ten SVAL queries sent.
    CloudPrefs::Save(true);
}

void SmallExample::onConnectionError(const std::string& error) {
    engine::log::info("CloudPrefs Connection Error: " + error);
}
