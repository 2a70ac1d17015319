#pragma once

#include <memory>

#include "platform/app/InputEvents.hpp"
#include "platform/display2d/Juggler.hpp"
#include "platform/display2d/Painter.hpp"
#include "platform/display2d/Sprite.hpp"
#include "platform/display2d/TouchProcessor.hpp"

namespace torvane::display2d {

// A rectangle of the GPU surface in pixels, origin top left (as the stage and input have it).
struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// One 2D stage: a display tree of a logical size stretched over a rectangle of the shared GPU
// surface, its own clock, and its own touch input. It never clears or presents the surface; it
// draws into whatever frame is open when asked to.
class Stage2D {
public:
    Stage2D(double logicalWidth, double logicalHeight);
    ~Stage2D();
    Stage2D(const Stage2D&) = delete;
    Stage2D& operator=(const Stage2D&) = delete;

    Sprite& root() { return *root_; }
    const SpritePtr& rootPtr() const { return root_; }
    Juggler& juggler() { return juggler_; }
    TouchProcessor& touchProcessor() { return touches_; }

    double logicalWidth() const { return width_; }
    double logicalHeight() const { return height_; }
    void setLogicalSize(double width, double height);
    const ViewRect& viewport() const { return viewport_; }
    void setViewport(const ViewRect& rect) { viewport_ = rect; }

    // A stage without touch input drops what arrives and forgets touches in progress.
    bool touchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool enabled);
    // Pointer and finger input in surface pixels; the mouse is one touch, hovering while no
    // button is down. Other kinds are ignored.
    void handleInput(const app::InputEvent& event);
    // Surface pixels to logical units.
    glm::dvec2 toLogical(double px, double py) const;

    // Touches first, then the clock: what they start sees this step's time.
    void advanceTime(double seconds);
    // Draws the tree over the viewport of the device's surface.
    void render(gfx::Device& device);

private:
    SpritePtr root_;
    Juggler juggler_;
    TouchProcessor touches_;
    Painter painter_;
    double width_, height_;
    ViewRect viewport_;
    bool touchEnabled_ = true;
    bool mouseDown_ = false;
};

}  // namespace torvane::display2d
