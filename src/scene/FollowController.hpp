#pragma once

#include "scene/HoverController.hpp"

namespace torvane {

// A hover that stays behind the target: its pan follows the target's heading.
class FollowController : public HoverController {
public:
    explicit FollowController(scene3d::Node* entity);
    void update() override;
};

}  // namespace torvane
