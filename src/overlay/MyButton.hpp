#pragma once

#include <functional>
#include <memory>
#include <string>

#include "overlay/MySprite.hpp"
#include "platform/ui/Button.hpp"

namespace torvane {

// The button widget: a 2D object around a kit push button, its `component`. Dialogs and panels
// reach the kit button directly for its icon and enabled state.
class MyButton : public MySprite {
public:
    explicit MyButton(TorvaneEngine* engine = nullptr);

    const js::ClassTable& classTable() const override { return table(); }
    static const js::ClassTable& table();

    display2d::DisplayObjectPtr component() const override { return button_; }
    ui::Button& button() const { return *button_; }

    const std::string& label() const { return button_->label(); }
    void setLabel(const std::string& label) { button_->setLabel(label); }
    // The kit button's own size, which replaces the themed one.
    double width() const override { return button_->buttonWidth(); }
    void setWidth(double width) override;
    double height() const override { return button_->buttonHeight(); }
    void setHeight(double height) override;
    // The name of a script function run through the engine when the button is triggered.
    std::string onClick;
    // Runs when the button is triggered and `onClick` is empty.
    std::function<void()> onClickFunc;
    // From a touch begin on the button until that touch ends.
    bool Pressed = false;

    void dispose() override;

private:
    void triggered();

    std::shared_ptr<ui::Button> button_ = std::make_shared<ui::Button>();
};

}  // namespace torvane
