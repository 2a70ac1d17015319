/*
 * Shows the pointer to scripts as read-only properties. Each getter asks the stage or the engine
 * at the moment of the call and keeps no copy. Both are held by reference, so they must outlive
 * this object.
 */
#include "engine/MyMouse.hpp"

#include "engine/Stage.hpp"
#include "engine/TorvaneEngine.hpp"
#include "platform/js/ClassTable.hpp"

namespace torvane {

double MyMouse::x() const { return stage_.pointerX(); }
double MyMouse::y() const { return stage_.pointerY(); }
bool MyMouse::isLeftMouseDown() const { return engine_.mouseDown; }
bool MyMouse::isRightMouseDown() const { return engine_.rightMouseDown; }

}  // namespace torvane

namespace torvane {

const js::ClassTable& MyMouse::table()
{
    // Built on the first call and shared by all instances.
    static const js::ClassTable t = js::ClassBuilder<MyMouse>("MyMouse")
                                        .readOnly("x", &MyMouse::x)
                                        .readOnly("y", &MyMouse::y)
                                        .readOnly("isLeftMouseDown", &MyMouse::isLeftMouseDown)
                                        .readOnly("isRightMouseDown", &MyMouse::isRightMouseDown)
                                        .build();
    return t;
}

}  // namespace torvane
