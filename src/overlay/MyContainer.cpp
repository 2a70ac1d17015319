/*
 * Gives scripts a sprite whose own content is a single empty inner sprite, dropped together with
 * the display's other children on destroy() or dispose().
 */
#include "overlay/MyContainer.hpp"

namespace torvane {

MyContainer::MyContainer(TorvaneEngine* engine) : MySprite(engine) { display()->addChild(inner_); }

const js::ClassTable& MyContainer::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyContainer>("MyContainer", &MySprite::table())
                                        .method("redraw", [](MyContainer&) {})
                                        .method("destroy", &MyContainer::destroy)
                                        .build();
    return t;
}

void MyContainer::destroy()
{
    // component() is null from here on, and a dispose() after a script's destroy() just resets a
    // null pointer.
    inner_.reset();
    display()->removeChildren();
}

void MyContainer::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
