#pragma once

#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/display2d/Image.hpp"

namespace torvane {

// A round on-screen key: pressed while touched, writing its key into the engine's key map.
class MyRoundButton : public MySprite {
public:
    explicit MyRoundButton(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    double radius = 40;
    bool Pressed = false;

    // The button takes the code of a key name; an unknown name leaves it without a key.
    void setKey(const std::string& name);
    int keyCode() const { return keyCode_; }
    const std::shared_ptr<display2d::Image>& disc() const { return disc_; }

    void destroy();
    void dispose() override;

private:
    void onTouch(class display2d::TouchEvent& event);

    int keyCode_ = -1;
    std::shared_ptr<display2d::Image> disc_;
    display2d::DisplayObject::ListenerId handler_ = 0;
};

}  // namespace torvane
