// A loaded map bundle and the components told when one arrives.
#pragma once

#include "scenes/MapData.h"

#include <cstddef>
#include <memory>
#include <string>

namespace frontend {

struct LoadedBundle {
    std::string name;                           // the map's scene name
    std::shared_ptr<const scenes::MapData> map;  // checked, ready to place
    std::size_t bytes = 0;                      // size of the bundle file
    bool fromCache = false;                     // read from the download cache
};
using BundlePtr = std::shared_ptr<const LoadedBundle>;

// Components that ask for bundles answer these. A failed download is told
// too, so no owner waits for a bundle that will not come.
class BundleOwner {
public:
    virtual ~BundleOwner() = default;
    virtual void OnObjLoaded(const BundlePtr& bundle) = 0;
    virtual void OnObjLoadFailed(const std::string& /*name*/, const std::string& /*error*/) {}
};

// "maps/bhop_eazy" -> "bhop_eazy"; empty when `lname` is not of that form.
std::string sceneOfBundleName(const std::string& lname);

}  // namespace frontend
