#pragma once

#include "platform/display2d/DisplayObject.hpp"

namespace torvane::ui {

// Walks a display tree for the kit's controls (buttons, lists, text inputs).
class ControlTree {
public:
    // `isEnabled` of every control in the tree, depth first; the root counts too.
    static void setEnabled(display2d::DisplayObject& root, bool enabled);
    // True when the object is a kit control, with its `isEnabled` in `enabled`.
    static bool isControl(const display2d::DisplayObject& object, bool* enabled = nullptr);
};

}  // namespace torvane::ui
