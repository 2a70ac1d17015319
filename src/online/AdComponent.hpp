#pragma once

#include "platform/js/ScriptObject.hpp"

namespace torvane {

// An advert component the facade made and hands to the host: an ad network's in-game ad or a
// game portal's advert. Placing it on screen and closing it are the host's.
class AdComponent : public js::ScriptObject {
public:
    enum class Kind { Network, Portal };
    virtual Kind kind() const = 0;
};

}  // namespace torvane
