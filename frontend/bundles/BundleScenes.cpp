/*
 * Gives each downloadable map a scene builder and offers a component that enters such a map.
 * UpdateCurMap passes itself to the broker as owner; the answer comes back through OnObjLoaded,
 * which loads the scene, or OnObjLoadFailed, which keeps the reason.
 */
#include "frontend/bundles/BundleScenes.h"

#include "core/MapCatalogue.h"
#include "frontend/bundles/MapsUpdater.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PreferenceStore.h"

namespace frontend {

void registerBundleScenes(engine::Engine& e) {
    for (const core::MapInfo& m : core::allMaps()) {
        if (!core::isDownloadablePosition(m.buildPosition)) continue;
        const std::string scene(m.scene);
        // The name is captured by value because the builder outlives this loop pass.
        e.scenes().registerBuilder(scene, [scene](engine::Engine& en) {
            en.createObject("MapsUpdater").addComponent<MapsUpdater>().local_loadname = "maps/" + scene;
        });
    }
}

void BundleMapStarter::UpdateCurMap(const std::string& thisname) {
    // Cleared before the request, so an answer given during the LoadMap call is not wiped.
    failed = false;
    error.clear();
    ensureBundleBroker(engine()).LoadMap(thisname, this);
}

void BundleMapStarter::OnObjLoaded(const BundlePtr& bundle) {
    engine().scenes().load(bundle->name);
    prefs::store().save();
}

void BundleMapStarter::OnObjLoadFailed(const std::string& /*name*/, const std::string& why) {
    failed = true;
    error = why;
}

}  // namespace frontend
