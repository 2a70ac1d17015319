#pragma once

#include "platform/display2d/Sprite.hpp"

namespace torvane {

// The root of one overlay layer's display tree.
class OverlayLayerSprite : public display2d::Sprite {
public:
    // Takes every child off; they are detached, not released.
    void Clean() { removeChildren(); }
};

}  // namespace torvane
