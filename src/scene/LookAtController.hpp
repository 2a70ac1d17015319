#pragma once

#include "scene/ControllerBase.hpp"

namespace torvane {

// Stays where it is and turns the entity to the target.
class LookAtController : public ControllerBase {
public:
    using ControllerBase::ControllerBase;
    void update() override;
};

}  // namespace torvane
