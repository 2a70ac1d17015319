#pragma once

#include <memory>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Sprite.hpp"

namespace torvane {

// The container widget: with the project's 2D hierarchy on, the 2D objects nested under it
// hang from it and move, turn, scale and fade with it. Its own inner sprite is empty.
class MyContainer : public MySprite {
public:
    explicit MyContainer(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return inner_; }

    void destroy();
    void dispose() override;

private:
    std::shared_ptr<display2d::Sprite> inner_ = std::make_shared<display2d::Sprite>();
};

}  // namespace torvane
