// Read access to the remote configuration: the value of a key at a column,
// or the empty text when there is none. The scene's configuration reader
// implements it; movement and the run read through it.
#pragma once

#include <string>

namespace remote {

class ConfigLookup {
public:
    virtual ~ConfigLookup() = default;
    virtual std::string GetValueByKey(const std::string& keyname, int valnum) = 0;
};

}  // namespace remote
