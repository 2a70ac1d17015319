#pragma once

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "platform/app/Stage.hpp"
#include "platform/gfx/Device.hpp"
#include "platform/raster/Picture.hpp"
#include "platform/scene3d/Node.hpp"
#include "platform/scene3d/View.hpp"

namespace torvane::scene3d::testing {

using Rgb = std::array<int, 3>;

// A 200 x 200 offscreen surface with a view whose camera sits at the origin looking along +Z
// (60 degree field of view): at distance d, one pixel spans d * tan(30) / 100 units.
class OffscreenSurface {
public:
    explicit OffscreenSurface(bool openNow = true)
    {
        if (openNow) open();
    }
    ~OffscreenSurface() { close(); }
    OffscreenSurface(const OffscreenSurface&) = delete;
    OffscreenSurface& operator=(const OffscreenSurface&) = delete;

    void open()
    {
        app::StageOptions options;
        options.width = 200;
        options.height = 200;
        options.resizable = false;
        stage = app::Stage::create(options);
        device = std::make_unique<gfx::Device>(*stage);
        view = std::make_unique<View>();
    }
    // GPU objects go while the context lives.
    void close()
    {
        view.reset();
        device.reset();
        stage.reset();
    }

    void add(const std::shared_ptr<Node>& node) { view->scene()->addChild(node); }

    // Clears as the engine's frame does, renders the view and reads the surface back.
    void frame(const Rgb& background = {0, 0, 0})
    {
        device->clear(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f);
        view->render(*device);
        ASSERT_EQ(view->renderError(), "");
        shot = device->readBackBuffer();
    }

    // Offset from the surface's centre, y down.
    Rgb at(int dx, int dy) const { return pixel(100 + dx, 100 + dy); }
    // From the surface's top left corner.
    Rgb pixel(int x, int y) const { return colourOf(shot, x, y); }
    static Rgb colourOf(const raster::Picture& picture, int x, int y)
    {
        const auto p = picture.pixel(x, y);
        return {p.r, p.g, p.b};
    }

    std::unique_ptr<app::Stage> stage;
    std::unique_ptr<gfx::Device> device;
    std::unique_ptr<View> view;
    raster::Picture shot;
};

inline void expectColour(const Rgb& actual, const Rgb& expected, int tolerance = 3)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
}

}  // namespace torvane::scene3d::testing
