// Kept name: see docs/NAMES.md.
// Shows the update notice once per visit when the remote configuration's
// "Versions" (index 0) is newer than this build.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace remote {
class ExcelParser;
}

class UpdatesCheker : public engine::Component {
public:
    // This build's version number (editor data).
    static constexpr int kBuildVersion = 1;

    int curVersion = kBuildVersion;
    engine::ObjectRef message;            // the notice
    engine::Ref<remote::ExcelParser> EP;  // the configuration reader on this object
    bool check = false;

    void start() override;
    void update() override;
};
