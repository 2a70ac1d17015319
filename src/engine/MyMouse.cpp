#include "engine/MyMouse.hpp"

#include "engine/Stage.hpp"
#include "engine/TorvaneEngine.hpp"

namespace torvane {

double MyMouse::x() const { return stage_.pointerX(); }
double MyMouse::y() const { return stage_.pointerY(); }
bool MyMouse::isLeftMouseDown() const { return engine_.mouseDown; }
bool MyMouse::isRightMouseDown() const { return engine_.rightMouseDown; }

}  // namespace torvane
