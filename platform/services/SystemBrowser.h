// Opens web pages in the desktop's browser (xdg-open), for a game running
// in a window. Only plain web addresses are handed over, as one argument
// with no shell in between; headless runs keep the logging stand-in.
#pragma once

#include "platform/services/Device.h"

namespace services {

class SystemBrowser : public Browser {
public:
    bool openUrl(const std::string& url) override;
};

}  // namespace services
