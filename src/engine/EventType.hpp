#pragma once

#include <string>

#include "engine/EventObject.hpp"
#include "engine/Stage.hpp"

namespace torvane {

// One registered stage listener: its event name, the event object it calls, and the stage
// listener while attached (0 while detached).
struct EventType {
    std::string type;
    EventObjectPtr func;
    Stage::ListenerId attached = 0;
};

}  // namespace torvane
