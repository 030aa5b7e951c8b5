// The scenes of the downloadable maps: each holds only a MapsUpdater whose
// local_loadname is "maps/<scene>"; the map itself comes from the bundle
// the broker holds. BundleMapStarter is the road into such a map for a
// front door without the menu (headless play, tools): the menu's own
// UpdateCurMap / OnObjLoaded pair does the same.
#pragma once

#include "frontend/bundles/BundleTypes.h"
#include "platform/engine/Component.h"

#include <string>

namespace engine {
class Engine;
}

namespace frontend {

// Registers the builders of the downloadable maps' scenes.
void registerBundleScenes(engine::Engine& e);

class BundleMapStarter : public engine::Component, public BundleOwner {
public:
    // Loads bundle `thisname` ("maps/<scene>") through the broker, then the
    // scene of that name.
    void UpdateCurMap(const std::string& thisname);
    void OnObjLoaded(const BundlePtr& bundle) override;
    void OnObjLoadFailed(const std::string& name, const std::string& error) override;

    bool failed = false;
    std::string error;
};

}  // namespace frontend
