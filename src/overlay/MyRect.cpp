/*
 * Draws one coloured rectangle through a quad and exposes its size and colour to scripts. Getters
 * and setters go straight to the quad, which destroy() releases; from then on the getters return 0
 * and the setters do nothing.
 */
#include "overlay/MyRect.hpp"

#include <cmath>

namespace torvane {

MyRect::MyRect(TorvaneEngine* engine) : MySprite(engine) { display()->addChild(quad_); }

const js::ClassTable& MyRect::table()
{
    static const js::ClassTable t = js::ClassBuilder<MyRect>("MyRect", &MySprite::table())
                                        .property("rectWidth", &MyRect::rectWidth, &MyRect::setRectWidth)
                                        .property("rectHeight", &MyRect::rectHeight, &MyRect::setRectHeight)
                                        .property("color", &MyRect::color, &MyRect::setColor)
                                        .method("redraw", [](MyRect&) {})
                                        .method("destroy", &MyRect::destroy)
                                        .build();
    return t;
}

void MyRect::setRectWidth(double width)
{
    // NaN is ignored. The quad takes both sides at once, so the present height is passed along.
    if (quad_ && !std::isnan(width)) {
        quad_->setSize(width, quad_->quadHeight());
    }
}

void MyRect::setRectHeight(double height)
{
    if (quad_ && !std::isnan(height)) {
        quad_->setSize(quad_->quadWidth(), height);
    }
}

double MyRect::color() const
{
    if (!quad_) {
        return 0.0;
    }
    const raster::Rgba c = quad_->colour();
    // Packs the channels as 0xRRGGBB: r 0x12, g 0x34 and b 0x56 give 0x123456, or 1193046. Alpha
    // is left out.
    return static_cast<double>((std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
}

void MyRect::setColor(const js::Value& value)
{
    if (quad_ && value.isNumber()) {
        // Keeps the low 24 bits, so 0xFF336699 is used as 0x336699.
        quad_->setColour(raster::Rgba::fromRgb(value.toUint32() & 0xFFFFFFu));
    }
}

void MyRect::destroy()
{
    quad_.reset();
    display()->removeChildren();
}

void MyRect::dispose()
{
    destroy();
    MySprite::dispose();
}

}  // namespace torvane
